// The end marker: the committed picture is what its generator makes, and it reads well in both
// tints the game gives it on the white background.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "platform/canvas.h"
#include "platform/image.h"

namespace {

namespace fs = std::filesystem;

// Both end-marker tests use this path, so the tint test draws the very file the generator check
// compares against.
const std::string kEndImage = std::string(SKERRILAN_SOURCE_DIR) + "/res/gfx/end.png";

// Binary mode keeps the PNG bytes unchanged; a file that cannot be opened reads as an empty
// string, which the callers treat as a failure.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs a picture generator into a scratch file and gives what it wrote.
std::string Generated(const char* tool) {
  // mkdtemp fills in the XXXXXX in place, so the template must be a writable string; each run gets
  // its own scratch directory.
  std::string tmpl = (fs::temp_directory_path() / "skerrilan-gen-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return {};
  const std::string out = tmpl + "/out.png";
  const std::string cmd = std::string("'") + tool + "' '" + out + "'";
  const int status = std::system(cmd.c_str());
  // A tool that exits nonzero gives an empty string, so the caller's single empty check catches
  // both a failed run and a missing output file.
  std::string made = status == 0 ? ReadText(out) : std::string();
  fs::remove_all(tmpl);
  return made;
}

TEST(DesktopIcon, CommittedIconIsWhatTheGeneratorMakes) {
  const std::string made = Generated(SKERRILAN_ICON_TOOL);
  ASSERT_FALSE(made.empty());
  // The equality test sits inside EXPECT_TRUE so a mismatch prints the regeneration hint rather
  // than two binary PNG files.
  EXPECT_TRUE(made ==
              ReadText(std::string(SKERRILAN_SOURCE_DIR) + "/backends/sdl/desktop/skerrilan.png"))
      << "regenerate backends/sdl/desktop/skerrilan.png with skerrilan-icon";
  std::string error;
  const auto icon = platform::LoadImage(
      std::string(SKERRILAN_SOURCE_DIR) + "/backends/sdl/desktop/skerrilan.png", false, &error);
  ASSERT_TRUE(icon) << error;
  EXPECT_EQ(icon->Width, 128);
  EXPECT_EQ(icon->Height, 128);
  // Rounded corners: the corner pixel is clear, the middle opaque.
  EXPECT_EQ(icon->Pixels[0] >> 24, 0u);
  EXPECT_EQ(icon->Pixels[64 * 128 + 64] >> 24, 255u);
}

TEST(EndMarker, CommittedImageIsWhatTheGeneratorMakes) {
  std::string tmpl = (fs::temp_directory_path() / "skerrilan-end-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const std::string out = tmpl + "/end.png";
  const std::string cmd = std::string("'") + SKERRILAN_END_MARKER_TOOL + "' '" + out + "'";
  // The exit status is only an EXPECT, so the output is still read and the scratch directory still
  // removed when the tool fails.
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  const std::string made = ReadText(out);
  fs::remove_all(tmpl);
  ASSERT_FALSE(made.empty());
  EXPECT_TRUE(made == ReadText(kEndImage))
      << "regenerate res/gfx/end.png with skerrilan-end-marker";
}

struct Tint {
  const char* name;
  int r, g, b;
};
void PrintTo(const Tint& c, std::ostream* os) {
  *os << c.name;
}

class EndMarkerTint : public ::testing::TestWithParam<Tint> {};

TEST_P(EndMarkerTint, ShowsARingAndADotInTheTintOnWhite) {
  std::string error;
  const auto image = platform::LoadImage(kEndImage, true, &error);
  ASSERT_TRUE(image) << error;
  // Small enough to sit inside the 10 px reach, large enough to see.
  EXPECT_GE(image->Width, 20);
  EXPECT_LE(image->Width, 24);
  EXPECT_EQ(image->Width, image->Height);

  platform::Canvas canvas;
  canvas.SetClearColor(255, 255, 255);
  canvas.Cls();
  // The probes below take (100, 100) as the centre dot: the ring 9 px to the right and 10 px up,
  // the gap 5 px out, white 13 to 14 px out.
  const auto [name, r, g, b] = GetParam();
  canvas.SetColor(r, g, b);
  canvas.DrawImage(*image, 100, 100);
  // The tint is packed as 0xRRGGBB to match Pixel's colour, which has no alpha; Green gives
  // 0x00FF00.
  const std::uint32_t tint = std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
  auto at = [&](int x, int y) { return canvas.Pixel(x, y); };

  EXPECT_EQ(at(100, 100), tint) << "centre dot";
  EXPECT_EQ(at(109, 100), tint) << "ring, right";
  EXPECT_EQ(at(100, 90), tint) << "ring, top";
  EXPECT_EQ(at(105, 100), 0xFFFFFFu) << "gap between dot and ring";
  EXPECT_EQ(at(114, 114), 0xFFFFFFu) << "corner outside the ring";
  EXPECT_EQ(at(100, 113), 0xFFFFFFu) << "outside the ring";

  // Every drawn pixel is the tint or a darker shade of it, the rims nearly black.
  int tinted = 0, dark = 0;
  // A 40 px square around the point holds the whole picture of at most 24 px with room to spare.
  for (int y = 80; y < 120; ++y) {
    for (int x = 80; x < 120; ++x) {
      const std::uint32_t p = at(x, y);
      // White is background and is skipped, unless the tint itself is white.
      if (p == 0xFFFFFFu && tint != 0xFFFFFFu) continue;
      const int pr = p >> 16 & 255, pg = p >> 8 & 255, pb = p & 255;
      EXPECT_TRUE(pr <= r && pg <= g && pb <= b) << x << "," << y;
      // The thresholds are counts over the 1600 scanned pixels: more than 80 in the exact tint and
      // more than 40 whose channels sum below 30.
      tinted += p == tint;
      dark += pr + pg + pb < 30;
    }
  }
  EXPECT_GT(tinted, 80);
  EXPECT_GT(dark, 40);
}

// The lambda turns each tint's name into the test-name suffix, and PrintTo shows the same name in
// failure messages.
INSTANTIATE_TEST_SUITE_P(Colours, EndMarkerTint,
                         ::testing::Values(Tint{"DarkGrey", 64, 64, 64}, Tint{"Green", 0, 255, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
