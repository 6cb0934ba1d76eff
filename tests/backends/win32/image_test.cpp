// The end image through WIC: the same pixels as the Linux build's libpng for every valid PngSuite
// file, and every file libpng refuses refused too, with a message naming the file and the fault.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_stream.h"
#include "platform/image.h"
#include "platform/image_file.h"

namespace {

namespace fs = std::filesystem;
// The suite folder is fixed by the build, and reference pixels come from the folder named in
// SKERRILAN_PNG_REFERENCE. Each valid file is decoded and compared for size, handle and every
// pixel against its reference dump. Each broken file must match an entry in kBroken, load as null,
// and give an error starting with its path and containing the listed words. A missing file and the
// suite folder itself check the loader's other refusals.
const fs::path kSuite = PNGSUITE_DIR;

std::vector<std::string> SuiteFiles(bool broken) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kSuite)) {
    const std::string name = entry.path().filename().string();
    // PngSuite marks the files that must be rejected with a leading x, so this splits the suite by
    // that letter.
    if (entry.path().extension() == ".png" && (name[0] == 'x') == broken) names.push_back(name);
  }
  // Sorted, so the broken list can equal kBroken sorted, whatever order the folder yields.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WicImage, EveryValidSuiteFileGivesTheLinuxBuildsPixels) {
  const char* reference = std::getenv("SKERRILAN_PNG_REFERENCE");
  if (!reference || !*reference) {
    GTEST_SKIP() << "SKERRILAN_PNG_REFERENCE names no folder of the Linux build's pixels";
  }
  for (const std::string& name : SuiteFiles(false)) {
    SCOPED_TRACE(name);
    std::string error;
    const auto want = platform::ReadDecodedImage(
        (fs::path(reference) / (name + platform::kDecodedImageSuffix)).string(), &error);
    ASSERT_TRUE(want) << error;
    const auto got = platform::LoadImage((kSuite / name).string(), true, &error);
    ASSERT_TRUE(got) << error;
    ASSERT_EQ(got->Width, want->Width);
    ASSERT_EQ(got->Height, want->Height);
    // The handle is expected at exactly half the width.
    EXPECT_EQ(got->HandleX, got->Width * 0.5f);
    int wrong = 0;
    for (std::size_t i = 0; i < got->Pixels.size(); ++i) {
      // Counts every wrong pixel but reports only the first three, so one bad file cannot flood
      // the log.
      if (got->Pixels[i] != want->Pixels[i] && ++wrong <= 3) {
        ADD_FAILURE() << "pixel " << i << ": got " << std::hex << got->Pixels[i] << ", want "
                      << want->Pixels[i];
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

struct Broken {
  const char* file;
  const char* says;
};

// The words are the libpng build's, so a player reads the same fault on both desktops.
constexpr Broken kBroken[] = {
    {"xs1n0g01.png", "signature"}, {"xs2n0g01.png", "signature"},  {"xs4n0g01.png", "signature"},
    {"xs7n0g01.png", "signature"}, {"xcrn0g04.png", "signature"},  {"xlfn0g04.png", "signature"},
    {"xhdn0g08.png", "CRC"},       {"xc1n0g08.png", "color type"}, {"xc9n2c08.png", "color type"},
    {"xd0n2c08.png", "bit depth"}, {"xd3n2c08.png", "bit depth"},  {"xd9n2c08.png", "bit depth"},
    {"xdtn0g01.png", "IEND"},      {"xcsn0g01.png", "CRC"},
};

TEST(WicImage, EveryBrokenSuiteFileIsRefusedNamingTheFault) {
  std::vector<std::string> listed;
  for (const Broken& b : kBroken) listed.push_back(b.file);
  std::sort(listed.begin(), listed.end());
  // Fails if a broken file is added to the suite or missing from kBroken, so each one is checked
  // below.
  EXPECT_EQ(listed, SuiteFiles(true));
  for (const Broken& b : kBroken) {
    SCOPED_TRACE(b.file);
    const std::string path = (kSuite / b.file).string();
    std::string error;
    EXPECT_EQ(platform::LoadImage(path, true, &error), nullptr);
    // rfind at position 0 is a starts-with test: the message must begin with the slashed path and
    // a colon.
    EXPECT_EQ(error.rfind(platform::SlashPath(path) + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(b.says), std::string::npos) << error;
  }
}

TEST(WicImage, MissingFileAndFolderAreRefused) {
  std::string error;
  EXPECT_EQ(platform::LoadImage((kSuite / "absent.png").string(), false, &error), nullptr);
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
  // The suite folder exists but is a directory, so its refusal differs from the missing file's.
  EXPECT_EQ(platform::LoadImage(kSuite.string(), false, &error), nullptr);
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

}  // namespace
