/*
 * Checks the PNG loader, platform::LoadImage, against the PngSuite corpus and against files built
 * on the spot with PngWriter. Each good corpus file is decoded and compared pixel by pixel with
 * ImageMagick's output, after that output is scaled to 8 bits, packed as ARGB and given the same
 * black mask the loader applies. Broken corpus files, cut copies, non-files and oversized headers
 * must each give nullptr and a message that starts with the path and names the fault. The PngFiles
 * fixture gives each test its own scratch directory, made in SetUp and removed in TearDown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/image.h"
#include "tests/platform/png_writer.h"

namespace {

namespace fs = std::filesystem;
using platform::Image;
using platform::LoadImage;
using testing_png::PngWriter;

// Set by the build as PNGSUITE_DIR; the corpus tests, the broken-file table and the handle test
// all read from it.
const fs::path kSuite = PNGSUITE_DIR;

// A file that cannot be opened yields an empty vector, which CarriesAlpha then treats as having no
// alpha.
std::vector<unsigned char> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The second decoder: ImageMagick gives 16-bit RGBA samples, with no gamma applied on the way
// (neither does the game: "-set colorspace sRGB" stops it treating a gAMA 1.0 file as linear
// light). The test scales them to 8 bits with rounding, v * 255 / 65535, which is exact for 8-bit
// files (v = 257 * byte) and is what the game does to 16-bit ones. ImageMagick's own "-depth 8"
// truncates instead, so it is not used.
std::vector<unsigned char> ReferenceRgba(const fs::path& file) {
  // Program and path are single-quoted so spaces survive the shell, and ImageMagick's stderr is
  // dropped so only raw big-endian 16-bit RGBA reaches the pipe.
  const std::string command = std::string("'") + CONVERT_PROGRAM + "' '" + file.string() +
                              "' -set colorspace sRGB -depth 16 -endian MSB rgba:- 2>/dev/null";
  std::vector<unsigned char> wide;
  // If popen fails, wide stays empty, so out is empty and the size assertion in the test reports
  // the mismatch.
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    unsigned char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
      wide.insert(wide.end(), buffer, buffer + n);
    }
    pclose(pipe);
  }
  // Two bytes make one sample; an odd trailing byte would be dropped by the division.
  std::vector<unsigned char> out(wide.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const unsigned v = unsigned(wide[2 * i]) << 8 | wide[2 * i + 1];
    // Adding 32767 rounds to nearest: v = 51400 (257 * 200) gives 13139767 / 65535 = 200 with
    // remainder 32767. The largest product, 65535 * 255 + 32767, fits easily in unsigned.
    out[i] = static_cast<unsigned char>((v * 255 + 32767) / 65535);
  }
  return out;
}

// Whether the file carries alpha, read from its chunks: an alpha colour type or a tRNS chunk.
bool CarriesAlpha(const std::vector<unsigned char>& png) {
  // 33 bytes hold the 8-byte signature and a whole IHDR chunk. Byte 25 is the colour type; its bit
  // 4 is set for grey-with-alpha (4) and RGBA (6).
  if (png.size() < 33) return false;
  if (png[25] & 4) return true;
  // Each chunk takes 12 bytes beyond its data: length, type and CRC. The walk stops once fewer
  // than 8 bytes remain for a length and type.
  for (std::size_t pos = 8; pos + 8 <= png.size();) {
    const std::uint32_t length =
        std::uint32_t(png[pos]) << 24 | png[pos + 1] << 16 | png[pos + 2] << 8 | png[pos + 3];
    if (std::equal(png.begin() + pos + 4, png.begin() + pos + 8, "tRNS")) return true;
    pos += 12 + std::size_t(length);
  }
  return false;
}

// Names starting with 'x' count as broken; sorting fixes the test order and lets the table check
// compare lists directly.
std::vector<std::string> SuiteFiles(bool broken) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kSuite)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".png" && (name[0] == 'x') == broken) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The test is named after the file's stem, so "basn0g08.png" runs as basn0g08.
std::string TestName(const testing::TestParamInfo<std::string>& info) {
  return fs::path(info.param).stem().string();
}

class SuiteImage : public testing::TestWithParam<std::string> {};

TEST_P(SuiteImage, DecodesLikeASecondDecoderWithTheMaskApplied) {
  const fs::path file = kSuite / GetParam();
  std::string error;
  const auto image = LoadImage(file.string(), false, &error);
  ASSERT_TRUE(image) << error;

  std::vector<unsigned char> want = ReferenceRgba(file);
  // A size mismatch means ImageMagick failed or read other dimensions; stopping here keeps the
  // loop below from indexing past want.
  ASSERT_EQ(want.size(), std::size_t(image->Width) * image->Height * 4)
      << "ImageMagick (" << CONVERT_PROGRAM << ") gave no matching image for " << file;
  // Without alpha of its own, only pure black becomes transparent: (0, 0, 1) ORs to nonzero and
  // stays at 255.
  if (!CarriesAlpha(ReadBytes(file))) {
    for (std::size_t i = 0; i < want.size(); i += 4) {
      want[i + 3] = (want[i] | want[i + 1] | want[i + 2]) ? 255 : 0;
    }
  }
  int wrong = 0;
  for (int i = 0; i < image->Width * image->Height; ++i) {
    // Packed as the loader stores pixels, alpha in the top byte then red, green, blue: opaque grey
    // 200 is 0xFFC8C8C8.
    const std::uint32_t expected = std::uint32_t(want[4 * i + 3]) << 24 |
                                   std::uint32_t(want[4 * i]) << 16 |
                                   std::uint32_t(want[4 * i + 1]) << 8 | want[4 * i + 2];
    // Every wrong pixel is counted, but the && means only the first three are printed, so a badly
    // decoded image does not flood the output.
    if (image->Pixels[i] != expected && ++wrong <= 3) {
      ADD_FAILURE() << "pixel (" << i % image->Width << ", " << i / image->Width << "): got "
                    << std::hex << image->Pixels[i] << ", want " << expected;
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Only the files not marked broken are decoded and compared.
INSTANTIATE_TEST_SUITE_P(PngSuite, SuiteImage, testing::ValuesIn(SuiteFiles(false)), TestName);

// The corpus's deliberately broken files, with what is wrong in each and a word the message
// must use to say so.
struct Broken {
  const char* file;
  const char* fault;
  const char* says;
};

constexpr Broken kBroken[] = {
    {"xs1n0g01.png", "signature byte 1 has its top bit cleared", "signature"},
    {"xs2n0g01.png", "signature byte 2 is a 'Q'", "signature"},
    {"xs4n0g01.png", "signature byte 4 is lower case", "signature"},
    {"xs7n0g01.png", "signature byte 7 is a space", "signature"},
    {"xcrn0g04.png", "line ends converted to CR LF", "signature"},
    {"xlfn0g04.png", "line ends converted to LF", "signature"},
    {"xhdn0g08.png", "wrong IHDR checksum", "CRC"},
    {"xc1n0g08.png", "colour type 1", "color type"},
    {"xc9n2c08.png", "colour type 9", "color type"},
    {"xd0n2c08.png", "bit depth 0", "bit depth"},
    {"xd3n2c08.png", "bit depth 3", "bit depth"},
    {"xd9n2c08.png", "bit depth 99", "bit depth"},
    {"xdtn0g01.png", "no IDAT chunk", "IEND"},
    {"xcsn0g01.png", "wrong IDAT checksum", "CRC"},
};

// Keeps the table and the corpus in step: a broken file added to the corpus, or an entry with no
// file, fails here.
TEST(BrokenSuiteImage, TableCoversEveryBrokenFileOfTheCorpus) {
  std::vector<std::string> listed;
  for (const Broken& b : kBroken) listed.push_back(b.file);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, SuiteFiles(true));
}

TEST(BrokenSuiteImage, EachIsRefusedWithAMessageNamingTheFileAndTheFault) {
  for (const Broken& b : kBroken) {
    SCOPED_TRACE(std::string(b.file) + ": " + b.fault);
    const std::string path = (kSuite / b.file).string();
    std::string error;
    EXPECT_EQ(LoadImage(path, true, &error), nullptr);
    // rfind with position 0 is a starts-with check: the message must begin with the path and ": ".
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(b.says), std::string::npos) << error;
  }
}

class PngFiles : public testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep parallel runs and different tests from sharing a directory.
    dir_ =
        fs::temp_directory_path() / ("png_tests_" + std::to_string(getpid()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Returns the path so a test can hand it straight to LoadImage or ExpectRefused.
  std::string Write(const std::string& name, const std::vector<unsigned char>& bytes) {
    const std::string path = (dir_ / name).string();
    PngWriter::Save(path, bytes);
    return path;
  }

  // Refused with nullptr and a message that starts with the path.
  void ExpectRefused(const std::string& path, const std::string& says) {
    std::string error;
    EXPECT_EQ(LoadImage(path, false, &error), nullptr);
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(says), std::string::npos) << error;
  }

  fs::path dir_;
};

TEST_F(PngFiles, TruncatedCopiesAreRefused) {
  // The size check makes sure every cut below falls inside the file and the half cut differs from
  // the others.
  const std::vector<unsigned char> whole = ReadBytes(kSuite / "basn2c08.png");
  ASSERT_GT(whole.size(), 100u);
  const struct {
    std::size_t length;
    const char* where;
    const char* says;
  } cuts[] = {
      {0, "empty", "empty"},
      {5, "inside the signature", "signature"},
      {8, "just the signature", "truncated"},
      {20, "inside IHDR", "truncated"},
      {whole.size() / 2, "inside the image data", "truncated"},
      {whole.size() - 12, "IEND missing", "truncated"},
      {whole.size() - 1, "IEND checksum cut", "truncated"},
  };
  // whole.size() - 12 drops exactly the 12-byte IEND chunk, which has no data; whole.size() - 1
  // keeps IEND but cuts its last CRC byte.
  for (const auto& cut : cuts) {
    SCOPED_TRACE(cut.where);
    const std::vector<unsigned char> part(whole.begin(),
                                          whole.begin() + std::ptrdiff_t(cut.length));
    // Each cut gets its own file name, so no case reads another's leftovers.
    ExpectRefused(Write("cut" + std::to_string(cut.length) + ".png", part), cut.says);
  }
}

// Refused at once: a FIFO opened for reading would wait for a writer, so the alarm ends the test
// process if a load ever blocks.
TEST_F(PngFiles, WhatIsNoFileIsRefusedWithoutBlocking) {
  const fs::path end = dir_ / "end.png";
  const struct {
    const char* name;
    std::function<void()> setup;
    fs::path path;
    const char* says;
  } cases[] = {
      {"missing", [] {}, end, "No such file"},
      {"the scratch directory", [] {}, dir_, "not a regular file"},
      {"a directory named end.png", [&] { fs::create_directory(end); }, end, "not a regular file"},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(end.c_str(), 0644), 0); }, end, "not a regular file"},
      {"a link to a FIFO",
       [&] {
         ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0644), 0);
         fs::create_symlink(dir_ / "fifo", end);
       },
       end, "not a regular file"},
      {"a device", [&] { fs::create_symlink("/dev/zero", end); }, end, "not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    // Errors are ignored because the paths usually do not exist; clearing both gives each case a
    // clean start.
    fs::remove(end, ec);
    fs::remove(dir_ / "fifo", ec);
    c.setup();
    // The default action of SIGALRM ends the process, so a blocking load fails the run instead of
    // hanging it; alarm(0) cancels it once the load returns.
    alarm(10);
    ExpectRefused(c.path.string(), c.says);
    alarm(0);
  }
  // A null error pointer is accepted; the load still refuses.
  EXPECT_EQ(LoadImage((dir_ / "absent.png").string(), false, nullptr), nullptr);
}

TEST_F(PngFiles, TextFileIsRefused) {
  ExpectRefused(Write("notes.png", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'}),
                "not a PNG file");
}

// Colour type 0 at 8 bits with every sample 200 (0xC8), which the loader gives as opaque
// 0xFFC8C8C8.
std::vector<unsigned char> GreyImage(int width, int height) {
  PngWriter png(width, height, 8, 0);
  png.ImageData(std::vector<std::vector<unsigned char>>(
      std::size_t(height), std::vector<unsigned char>(std::size_t(width), 200)));
  return png.Finish();
}

TEST_F(PngFiles, ImagesOverTheSizeCapAreRefusedBeforeDecoding) {
  const struct {
    int width, height;
  } sizes[] = {{4097, 1}, {1, 4097}, {100000, 100000}, {0x7FFFFFFF, 0x7FFFFFFF}};
  // Each size is just past 4096 in one direction, or far beyond it, up to the largest value a PNG
  // header allows.
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    // Only the header: a decoder that waited for the pixels would report truncation instead.
    PngWriter png(size.width, size.height, 8, 0);
    ExpectRefused(Write("big.png", png.Finish()), "exceeds");
  }
}

// 4096 is the widest size the test above does not refuse; the last pixel checks the whole row was
// decoded.
TEST_F(PngFiles, ImageAtTheSizeCapLoads) {
  std::string error;
  const auto image = LoadImage(Write("wide.png", GreyImage(4096, 2)), false, &error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(image->Width, 4096);
  EXPECT_EQ(image->Pixels.back(), 0xFFC8C8C8u);
}

TEST_F(PngFiles, BackslashesInThePathSeparateDirectories) {
  fs::create_directories(dir_ / "res" / "gfx");
  PngWriter::Save((dir_ / "res" / "gfx" / "end.png").string(), GreyImage(3, 2));
  std::string error;
  // The loader reads backslashes as separators, so this Windows-style path reaches
  // res/gfx/end.png.
  const auto image = LoadImage(dir_.string() + "\\res\\gfx\\end.png", true, &error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(image->Width, 3);
  EXPECT_EQ(image->Height, 2);
}

// The mask decides on the decoded colour: only pure black goes transparent, and only in images
// without alpha of their own.
TEST_F(PngFiles, MaskAppliesOnlyToPureBlackOfImagesWithoutAlpha) {
  const struct {
    const char* kind;
    int color_type;
    std::vector<unsigned char> samples;  // one row
    std::vector<unsigned char> trns;     // empty: no tRNS chunk
    std::vector<std::uint32_t> want;
  } cases[] = {
      {"RGB",
       2,
       {0, 0, 0, 1, 0, 0, 0, 0, 1, 255, 255, 255},
       {},
       {0x00000000, 0xFF010000, 0xFF000001, 0xFFFFFFFF}},
      {"grey", 0, {0, 1, 128, 255}, {}, {0x00000000, 0xFF010101, 0xFF808080, 0xFFFFFFFF}},
      {"RGBA, black opaque",
       6,
       {0, 0, 0, 255, 255, 255, 255, 127, 9, 9, 9, 0},
       {},
       {0xFF000000, 0x7FFFFFFF, 0x00090909}},
      {"grey with tRNS on 128", 0, {0, 128, 255}, {0, 128}, {0xFF000000, 0x00808080, 0xFFFFFFFF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // Width is the number of pixels expected, so the one row of samples fills the image exactly.
    PngWriter png(int(c.want.size()), 1, 8, c.color_type);
    // The grey case's tRNS data {0, 128} names the 16-bit grey value 128 as transparent; black
    // stays opaque there because the image then has alpha of its own.
    if (!c.trns.empty()) png.Chunk("tRNS", c.trns);
    png.ImageData({c.samples});
    std::string error;
    const auto image = LoadImage(Write("mask.png", png.Finish()), false, &error);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->Pixels, c.want);
  }
}

TEST(PngHandle, MidHandleIsHalfTheSizeAsFloats) {
  const struct {
    const char* file;
    bool mid_handle;
    float x, y;
  } cases[] = {
      {"basn0g08.png", true, 16, 16},  // 32 x 32
      {"s09n3p02.png", true, 4.5f, 4.5f},
      {"s01n3p01.png", true, 0.5f, 0.5f},
      {"s09n3p02.png", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::string error;
    const auto image = LoadImage((kSuite / c.file).string(), c.mid_handle, &error);
    ASSERT_TRUE(image) << error;
    // Exact float comparison holds because half of a small integer is exact in float: 9 / 2 is
    // 4.5, 1 / 2 is 0.5.
    EXPECT_EQ(image->HandleX, c.x);
    EXPECT_EQ(image->HandleY, c.y);
  }
}

}  // namespace
