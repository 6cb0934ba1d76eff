// The decoded-image file carries a PNG's pixels to a build without libpng: what it gives back must
// be what the decoder gave, and a damaged file must be refused before its sizes are trusted.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/image.h"
#include "platform/image_file.h"

namespace {

namespace fs = std::filesystem;

// Gives each test its own fresh temporary directory and removes it in TearDown, so files written
// by one test never reach another.
class ImageFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable buffer; it returns
    // null on failure, and the ASSERT then stops SetUp.
    std::string tmpl = (fs::temp_directory_path() / "skerrilan-image-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    // Uses the error_code overload so that a failed cleanup leaves an error in ec instead of
    // throwing out of TearDown.
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
};

// Packs each value as four bytes, least significant first, after wrapping it to uint32. For
// example, 4097 (0x1001) becomes 01 10 00 00, and -1 becomes FF FF FF FF.
std::string Ints(const std::vector<std::int64_t>& values) {
  std::string bytes;
  for (std::int64_t v : values) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(u >> shift));
  }
  return bytes;
}

// Decodes each PNG, writes the result, reads it back and compares width, height and every pixel.
// All iterations share one stored path.
TEST_F(ImageFile, GivesBackTheDecodedPixelsOfPngs) {
  const fs::path pngs[] = {
      fs::path(SKERRILAN_SOURCE_DIR) / "res/gfx/end.png", fs::path(PNGSUITE_DIR) / "basn6a08.png",
      fs::path(PNGSUITE_DIR) / "basi3p04.png", fs::path(PNGSUITE_DIR) / "s01n3p01.png"};
  for (const fs::path& png : pngs) {
    SCOPED_TRACE(png.string());
    std::string error;
    const auto decoded = platform::LoadImage(png.string(), false, &error);
    ASSERT_TRUE(decoded) << error;
    const std::string stored = (dir_ / "image.rgba").string();
    ASSERT_TRUE(platform::WriteDecodedImage(*decoded, stored, &error)) << error;
    const auto read = platform::ReadDecodedImage(stored, &error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->Width, decoded->Width);
    EXPECT_EQ(read->Height, decoded->Height);
    EXPECT_EQ(read->Pixels, decoded->Pixels);
  }
}

TEST_F(ImageFile, RefusesDamagedFiles) {
  const std::string magic = Ints({platform::kDecodedImageMagic});
  // The "pixels over" case declares 1 x 1, which needs 4 bytes of pixels, but two zero ints
  // follow, so the file holds 8. The reader must name both counts.
  const struct {
    const char* name;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"empty", "", "not a decoded image"},
      {"a PNG", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR", "not a decoded image"},
      {"no sizes", magic, "not a decoded image"},
      {"zero wide", magic + Ints({0, 4}), "0 x 4 pixels"},
      {"negative", magic + Ints({-1, 4}), "-1 x 4 pixels"},
      {"too wide", magic + Ints({4097, 1}), "4097 x 1 pixels"},
      // A header announcing 4096 x 4096 must not make the reader take 64 MiB before it looks.
      {"short of pixels", magic + Ints({4096, 4096, 0}), "holds 4 bytes of pixels, not the"},
      {"pixels over", magic + Ints({1, 1, 0, 0}), "holds 8 bytes of pixels, not the 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir_ / "damaged.rgba";
    // The temporary stream is destroyed, flushing and closing the file, at the end of this
    // statement, before the read. trunc clears the previous case's bytes.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    std::string error;
    EXPECT_FALSE(platform::ReadDecodedImage(path.string(), &error));
    // A refusal must name the file it read as well as the reason for the case.
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  std::string error;
  EXPECT_FALSE(platform::ReadDecodedImage((dir_ / "missing.rgba").string(), &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

}  // namespace
