/*
 * Tests for the 640 by 640 canvas, the built-in font and clipping. Each drawing test paints on a
 * fresh canvas and compares the set of pixels that differ from the background, gathered by
 * Painted, against the pixels of inclusive boxes expanded by Cover; Diff names up to eight wrong
 * pixels of each kind when they differ. The tables cover the canvas's starting state, lines of
 * many widths and slopes, plots, rectangles, images (tint, alpha, handle, half-pixel sampling) and
 * text. They include far, infinite and NaN inputs, which must draw nothing or be clipped rather
 * than walked. The clip suite draws one scene with and without a clip and requires the same pixels
 * inside and untouched pixels outside.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/canvas.h"
#include "platform/font.h"
#include "platform/image.h"
#include "png_writer.h"

namespace {

using platform::Canvas;
using platform::Image;

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kDarkGrey = 0x404040;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Close to the largest finite float, so a loop that walked such an end pixel by pixel would never
// finish; the cases require it to be clipped instead.
constexpr float kFar = 3.4e38f;

using Pixels = std::set<std::pair<int, int>>;

// Inclusive pixel box.
struct Box {
  int x0, y0, x1, y1;
};

// A pixel covered by two boxes counts once, because the result is a set; an empty box list gives
// an empty set.
Pixels Cover(const std::vector<Box>& boxes) {
  Pixels out;
  for (const Box& b : boxes) {
    for (int y = b.y0; y <= b.y1; ++y) {
      for (int x = b.x0; x <= b.x1; ++x) out.insert({x, y});
    }
  }
  return out;
}

// A 45-degree band: for each column x in [x0, x1], rows x + dy to x + dy + height - 1.
std::vector<Box> Band(int x0, int x1, int dy, int height, int sign = 1) {
  std::vector<Box> out;
  // With sign -1 the band descends: Band(10, 29, 49, 2, -1) gives column 10 rows 39 and 40, and
  // column 29 rows 20 and 21.
  for (int x = x0; x <= x1; ++x) out.push_back({x, sign * x + dy, x, sign * x + dy + height - 1});
  return out;
}

// a is taken by value, so the caller's vector is left unchanged and the result holds a's boxes
// followed by b's.
std::vector<Box> Join(std::vector<Box> a, const std::vector<Box>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Every pixel that is not the background colour.
Pixels Painted(const Canvas& canvas, std::uint32_t background) {
  Pixels out;
  for (int y = 0; y < Canvas::kHeight; ++y) {
    for (int x = 0; x < Canvas::kWidth; ++x) {
      if (canvas.Pixel(x, y) != background) out.insert({x, y});
    }
  }
  return out;
}

// The difference in a readable form, a few pixels of each side.
std::string Diff(const Pixels& got, const Pixels& want) {
  std::ostringstream out;
  int shown = 0;
  for (const auto& p : got) {
    // shown is counted only for pixels that are reported, so at most eight extra and, after the
    // reset, eight missing pixels appear, however large the difference.
    if (!want.count(p) && shown++ < 8) out << " extra (" << p.first << "," << p.second << ")";
  }
  shown = 0;
  for (const auto& p : want) {
    if (!got.count(p) && shown++ < 8) out << " missing (" << p.first << "," << p.second << ")";
  }
  return out.str();
}

// got and want are each evaluated twice, once for the comparison and again for the message, so
// they should be plain values without side effects.
#define EXPECT_PIXELS(got, want) EXPECT_TRUE((got) == (want)) << Diff((got), (want))

TEST(CanvasState, StartsWithTheDrawingLayerDefaults) {
  Canvas canvas;
  EXPECT_EQ(canvas.Color(), kWhite);
  EXPECT_EQ(canvas.ClearColor(), kBlack);
  EXPECT_EQ(canvas.LineWidth(), 1.0f);
  EXPECT_TRUE(Painted(canvas, kBlack).empty());
}

TEST(CanvasState, ClsFillsWithTheClearColourAndColoursStayInRange) {
  Canvas canvas;
  canvas.SetClearColor(255, 255, 255);
  canvas.Cls();
  EXPECT_TRUE(Painted(canvas, kWhite).empty());
  // Each channel is clamped to 0..255 before packing: 300 becomes FF, -4 becomes 00 and 64 stays
  // 40.
  canvas.SetColor(300, -4, 64);
  EXPECT_EQ(canvas.Color(), 0xFF0040u);
}

struct LineCase {
  const char* name;
  float width;
  float x1, y1, x2, y2;
  // When true, the end point's own pixel is added to the line, as the zero-length and
  // right-to-left cases show.
  bool last_pixel;
  std::vector<Box> want;
};

// Each row is name, width, start, end, last_pixel and the expected boxes. A width 2 line on y = 20
// covers rows 19 and 20, while width 3 on y = 20.5 covers rows 19 to 21. Widths that are
// fractional, below one half or NaN still give a line of whole pixels.
const LineCase kLines[] = {
    {"width 2 horizontal covers rows 19 and 20", 2, 10, 20, 30, 20, false, {{10, 19, 29, 20}}},
    {"last pixel adds the end point",
     2,
     10,
     20,
     30,
     20,
     true,
     {{10, 19, 29, 20}, {30, 20, 30, 20}}},
    {"right to left covers the same columns", 2, 30, 20, 10, 20, true, {{10, 19, 29, 20}}},
    {"width 1 on pixel centres", 1, 10, 20.5f, 30, 20.5f, false, {{10, 20, 29, 20}}},
    {"width 3 centred on its row", 3, 10, 20.5f, 30, 20.5f, false, {{10, 19, 29, 21}}},
    {"width 2.4 rounds to 2", 2.4f, 10, 20, 30, 20, false, {{10, 19, 29, 20}}},
    {"width below one half still draws", 0.2f, 10, 20, 30, 20, false, {{10, 20, 29, 20}}},
    {"NaN width draws one pixel wide", kNaN, 10, 20, 30, 20, false, {{10, 20, 29, 20}}},
    {"width 2 vertical covers columns 9 and 10",
     2,
     10,
     20,
     10,
     40,
     true,
     {{9, 20, 10, 39}, {10, 40, 10, 40}}},
    {"45 degrees counts as x-major", 2, 10, 20, 30, 40, true,
     Join(Band(10, 29, 10, 2), {{30, 40, 30, 40}})},
    {"45 degrees upwards", 2, 10, 40, 30, 20, true,
     Join(Band(10, 29, 49, 2, -1), {{30, 20, 30, 20}})},
    {"steep line replicated across x",
     2,
     10,
     10,
     14,
     18,
     false,
     {{9, 10, 10, 10}, {10, 11, 11, 12}, {11, 13, 12, 14}, {12, 15, 13, 16}, {13, 17, 14, 17}}},
    {"zero length with last pixel is one pixel",
     2,
     100,
     100,
     100,
     100,
     true,
     {{100, 100, 100, 100}}},
    {"zero length at a fraction is the pixel holding it",
     2,
     100.7f,
     50.2f,
     100.7f,
     50.2f,
     true,
     {{100, 50, 100, 50}}},
    {"zero length without last pixel draws nothing", 2, 100, 100, 100, 100, false, {}},
    // Free ends far outside the window: clipped, never walked.
    {"far free end", 2, 320, 320, kFar, 320, false, {{320, 319, 639, 320}}},
    {"far free end at 45 degrees", 2, 320, 320, -3e38f, -3e38f, false, Band(0, 319, 0, 2)},
    {"from a far end back into the window", 2, kFar, 320, 320, 320, true, {{320, 319, 639, 320}}},
    {"both ends far, across the window", 2, -kFar, 100, kFar, 100, false, {{0, 99, 639, 100}}},
    {"both ends far, missing the window", 2, -kFar, -1e6f, kFar, -1e6f, true, {}},
    {"huge width covers whole columns", 1e30f, 10, 320, 20, 320, false, {{10, 0, 19, 639}}},
    {"infinite width covers whole columns", kInf, 10, 320, 20, 320, false, {{10, 0, 19, 639}}},
    {"infinite end draws nothing", 2, 0, 0, kInf, kInf, true, {}},
    {"infinite start keeps the last pixel", 2, -kInf, 0, 5, 5, true, {{5, 5, 5, 5}}},
    {"NaN draws nothing", 2, kNaN, 5, 5, kNaN, true, {}},
};

TEST(CanvasLine, CoversExactlyThePixelsOfTheWideLineRule) {
  for (const LineCase& c : kLines) {
    SCOPED_TRACE(c.name);
    Canvas canvas;
    canvas.SetLineWidth(c.width);
    // Each case starts from a fresh black canvas, so nothing drawn in one case reaches the next.
    canvas.DrawLine(c.x1, c.y1, c.x2, c.y2, c.last_pixel);
    EXPECT_PIXELS(Painted(canvas, kBlack), Cover(c.want));
  }
}

TEST(CanvasLine, LineAndPlotUseTheDrawingColour) {
  Canvas canvas;
  canvas.SetColor(255, 0, 0);
  canvas.SetLineWidth(2);
  canvas.DrawLine(10, 20, 30, 20, true);
  canvas.Plot(50, 50);
  for (const auto& [x, y] : Painted(canvas, kBlack)) EXPECT_EQ(canvas.Pixel(x, y), 0xFF0000u);
}

TEST(CanvasPlot, ZeroLengthLineWithLastPixelIsThePlotPixel) {
  // Points on and off the canvas, fractional and invalid. Only the first three lie inside, and
  // each of those must give exactly one pixel.
  const std::pair<float, float> points[] = {
      {0, 0}, {639.9f, 639.9f}, {320.5f, 12.25f}, {-0.1f, 5}, {5, 640}, {kNaN, 3}, {kInf, 3}};
  for (const auto& [x, y] : points) {
    SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
    Canvas plotted, lined;
    plotted.Plot(x, y);
    lined.SetLineWidth(2);
    lined.DrawLine(x, y, x, y, true);
    const Pixels got = Painted(lined, kBlack);
    EXPECT_PIXELS(got, Painted(plotted, kBlack));
    const bool inside = x >= 0 && x < 640 && y >= 0 && y < 640;
    EXPECT_EQ(got.size(), inside ? 1u : 0u);
  }
}

struct RectCase {
  const char* name;
  float x, y, w, h;
  std::vector<Box> want;
};

// A negative width or height extends the rectangle left or up from the corner, so 15, 23 with -5,
// -3 fills the same pixels as 10, 20 with 5, 3.
const RectCase kRects[] = {
    {"positive size", 10, 20, 5, 3, {{10, 20, 14, 22}}},
    {"negative size extends left and up", 15, 23, -5, -3, {{10, 20, 14, 22}}},
    {"negative width only", 15, 20, -5, 3, {{10, 20, 14, 22}}},
    {"fractional corners take the centres inside", 10.5f, 20.5f, 2, 2, {{10, 20, 11, 21}}},
    {"zero width draws nothing", 10, 20, 0, 5, {}},
    {"clipped at the top left", -5, -5, 10, 10, {{0, 0, 4, 4}}},
    {"clipped at the bottom right", 635, 635, 100, 100, {{635, 635, 639, 639}}},
    {"huge covers the window", -3e38f, -3e38f, kFar, kFar, {{0, 0, 639, 639}}},
    {"NaN draws nothing", kNaN, 0, 10, 10, {}},
};

TEST(CanvasRect, FillsThePixelsBetweenTheCorners) {
  for (const RectCase& c : kRects) {
    SCOPED_TRACE(c.name);
    Canvas canvas;
    canvas.DrawRect(c.x, c.y, c.w, c.h);
    EXPECT_PIXELS(Painted(canvas, kBlack), Cover(c.want));
  }
}

Image Solid(int width, int height, std::uint32_t argb, float hx = 0, float hy = 0) {
  Image image;
  image.Width = width;
  image.Height = height;
  image.HandleX = hx;
  image.HandleY = hy;
  // The pixel count is computed in size_t, so the product of width and height is not formed in
  // int.
  image.Pixels.assign(std::size_t(width) * height, argb);
  return image;
}

TEST(CanvasImage, ChannelsAreMultipliedByTheDrawingColour) {
  const struct {
    const char* name;
    std::uint32_t image_pixel;
    int r, g, b;
    std::uint32_t want;
  } cases[] = {
      {"white tinted green", 0xFFFFFFFF, 0, 255, 0, kGreen},
      {"white tinted dark grey", 0xFFFFFFFF, 64, 64, 64, kDarkGrey},
      {"colour tinted dark grey", 0xFF80C8FF, 64, 64, 64, 0x203240},
      {"white colour leaves it", 0xFF80C8FF, 255, 255, 255, 0x80C8FF},
      {"black stays black", 0xFF000000, 0, 255, 0, kBlack},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas;
    // The background is 1, 2, 3 rather than black, so a tinted pixel that comes out black still
    // counts as painted.
    canvas.SetClearColor(1, 2, 3);
    canvas.Cls();
    canvas.SetColor(c.r, c.g, c.b);
    canvas.DrawImage(Solid(3, 2, c.image_pixel), 100, 200);
    EXPECT_PIXELS(Painted(canvas, 0x010203), Cover({{100, 200, 102, 201}}));
    EXPECT_EQ(canvas.Pixel(100, 200), c.want);
    EXPECT_EQ(canvas.Pixel(102, 201), c.want);
  }
}

TEST(CanvasImage, PixelsBelowHalfAlphaAreLeftOut) {
  Image image = Solid(5, 1, 0);
  // Alphas 00, 7F, 80, FF and 01 at x 10 to 14. Only 80 and FF reach one half, so only x 12 and 13
  // are written.
  image.Pixels = {0x00FFFFFF, 0x7FFFFFFF, 0x80FFFFFF, 0xFFFFFFFF, 0x01FFFFFF};
  Canvas canvas;
  canvas.DrawImage(image, 10, 10);
  EXPECT_PIXELS(Painted(canvas, kBlack), Cover({{12, 10, 13, 10}}));
  EXPECT_EQ(canvas.Pixel(12, 10), kWhite);  // written opaque, not blended
}

TEST(CanvasImage, HandleLandsOnThePosition) {
  Canvas canvas;
  canvas.DrawImage(Solid(6, 4, 0xFFFFFFFF, 3, 2), 50, 50);
  // The handle (3, 2) is placed on (50, 50), so the 6 by 4 image starts at 47, 48 and ends at 52,
  // 51.
  EXPECT_PIXELS(Painted(canvas, kBlack), Cover({{47, 48, 52, 51}}));
}

TEST(CanvasImage, OddWidthOnAHalfPixelHandleCoversItsOwnSize) {
  Canvas canvas;
  canvas.DrawImage(Solid(21, 21, 0xFFFFFFFF, 10.5f, 10.5f), 100, 100);
  // 100 - 10.5 puts the left edge at 89.5, so the 21 covered pixel centres are 89.5 to 109.5,
  // which means pixels 89 to 109. Every pixel is fully white, with no partly mixed edge.
  EXPECT_PIXELS(Painted(canvas, kBlack), Cover({{89, 89, 109, 109}}));
  for (const auto& [x, y] : Painted(canvas, kBlack)) ASSERT_EQ(canvas.Pixel(x, y), kWhite);
}

// Between pixels each window pixel mixes its two neighbours; past the border the border pixel
// repeats. Alpha is mixed too, and exactly one half still counts as written.
TEST(CanvasImage, HalfPixelPositionsSampleSmoothly) {
  const struct {
    const char* name;
    std::vector<std::uint32_t> row;
    std::vector<std::uint32_t> want;  // window pixels 8, 9, 10 of row 9; 1 marks "not written"
  } cases[] = {
      {"colours mix", {0xFFFF0000, 0xFF0000FF, 0xFFFFFFFF}, {0xFF0000, 0x800080, 0x8080FF}},
      {"transparent border", {0x00000000, 0xFFFFFFFF, 0x00000000}, {1, 0x808080, 0x808080}},
      {"mixes below one half are left out", {0x00000000, 0x7FFFFFFF, 0xFFFFFFFF}, {1, 1, 0xFFFFFF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With handle (1.5, 0.5) at (10, 10), the image's left edge is at 8.5. Window pixels 8, 9 and
    // 10 therefore sample image x 0.0, 1.0 and 2.0, each a boundary between two image pixels, with
    // the border pixel repeating at x 0.0.
    Image image = Solid(3, 1, 0, 1.5f, 0.5f);
    image.Pixels = c.row;
    Canvas canvas;
    // A background of 1, 1, 1 is neither black nor any expected mix, so written and unwritten
    // pixels can be told apart.
    canvas.SetClearColor(1, 1, 1);
    canvas.Cls();
    canvas.DrawImage(image, 10, 10);
    Pixels want;
    for (int i = 0; i < 3; ++i) {
      if (c.want[i] != 1) want.insert({8 + i, 9});
    }
    EXPECT_PIXELS(Painted(canvas, 0x010101), want);
    for (int i = 0; i < 3; ++i) {
      if (c.want[i] != 1) {
        EXPECT_EQ(canvas.Pixel(8 + i, 9), c.want[i]) << "pixel " << 8 + i;
      }
    }
  }
}

TEST(CanvasImage, ClippedAtTheEdgesAndSafeAnywhere) {
  const Image image = Solid(21, 21, 0xFFFFFFFF, 10.5f, 10.5f);
  const struct {
    float x, y;
    std::vector<Box> want;
  } cases[] = {
      {0, 0, {{0, 0, 9, 9}}},
      // A half-pixel handle: 10 pixels left and above it, 11 right and below.
      {640, 640, {{629, 629, 639, 639}}},
      {kFar, 5, {}},
      {-kFar, -kFar, {}},
      {kNaN, kNaN, {}},
      {kInf, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    Canvas canvas;
    canvas.DrawImage(image, c.x, c.y);
    EXPECT_PIXELS(Painted(canvas, kBlack), Cover(c.want));
  }
  Canvas canvas;
  // An image with no size must draw nothing and must not touch its empty pixel array.
  canvas.DrawImage(Image{}, 10, 10);
  EXPECT_TRUE(Painted(canvas, kBlack).empty());
}

// The loader and the canvas together: an image without alpha keeps its black border out.
TEST(CanvasImage, BlackBorderOfAnImageWithoutAlphaIsTransparent) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("canvas_border_" + std::to_string(getpid()) + ".png");
  // Six rows of 6 * 3 bytes, all black except a 4 by 4 white square in rows and columns 1 to 4.
  testing_png::PngWriter png(6, 6, 8, 2);  // RGB, no alpha
  std::vector<std::vector<unsigned char>> rows(6, std::vector<unsigned char>(18, 0));
  for (int y = 1; y < 5; ++y) std::fill(rows[y].begin() + 3, rows[y].begin() + 15, 255);
  png.ImageData(rows);
  testing_png::PngWriter::Save(file.string(), png.Finish());
  std::string error;
  const auto image = platform::LoadImage(file.string(), true, &error);
  // The file is removed before the assertion, so it is deleted even when the load fails.
  std::filesystem::remove(file);
  ASSERT_TRUE(image) << error;

  Canvas canvas;
  canvas.SetClearColor(255, 255, 255);
  canvas.Cls();
  canvas.SetColor(0, 255, 0);
  canvas.DrawImage(*image, 50, 50);  // handle (3, 3): the image spans 47..52
  // Only the inner square appears, tinted green; the black border, made transparent by the loader,
  // leaves the white background visible.
  EXPECT_PIXELS(Painted(canvas, kWhite), Cover({{48, 48, 51, 51}}));
  EXPECT_EQ(canvas.Pixel(48, 48), kGreen);
}

TEST(CanvasText, ClosingWordFillsItsBoxWithTheGlyphs) {
  Canvas canvas;
  canvas.SetColor(64, 64, 64);
  const std::string word = "fertig";
  ASSERT_EQ(canvas.TextWidth(word), 48);
  ASSERT_EQ(canvas.TextHeight(word), 16);
  // (320 - 24, 320 - 8) = (296, 312) centres the 48 by 16 word on the canvas middle.
  canvas.DrawText(word, 320 - 48 / 2, 320 - 16 / 2);

  Pixels want;
  for (std::size_t k = 0; k < word.size(); ++k) {
    const auto* glyph = platform::font::Glyph(word[k]);
    ASSERT_NE(glyph, nullptr);
    for (int v = 0; v < 16; ++v) {
      for (int u = 0; u < 8; ++u) {
        // Bit 0x80 >> u marks column u of a glyph row, so the leftmost column is the high bit.
        // Glyph k starts 8 * k pixels right of 296.
        if ((*glyph)[v] & (0x80 >> u)) want.insert({296 + 8 * int(k) + u, 312 + v});
      }
    }
  }
  const Pixels got = Painted(canvas, kBlack);
  EXPECT_PIXELS(got, want);
  for (const auto& [x, y] : got) {
    ASSERT_TRUE(x >= 296 && x <= 343 && y >= 312 && y <= 327) << x << "," << y;
    ASSERT_EQ(canvas.Pixel(x, y), kDarkGrey);
  }
  for (int k = 0; k < 6; ++k) {  // every letter leaves ink in its own cell
    // 296 / 8 = 37, so letter k owns the 8-pixel column cell 37 + k; each letter must put ink in
    // its own cell.
    EXPECT_TRUE(std::any_of(got.begin(), got.end(), [&](auto p) { return p.first / 8 == 37 + k; }));
  }
}

TEST(CanvasText, CharactersWithoutAGlyphAreSkipped) {
  const struct {
    const char* text;
    int width;
  } cases[] = {
      {"fertig", 48}, {"", 0},         {" ", 8},        {"\x7f", 8},
      {"\x1f", 0},    {"a\tb\nc", 24}, {"\x80\xff", 0}, {"gr\xc3\xbcn", 24},  // UTF-8 u-umlaut
  };
  Canvas canvas;
  for (const auto& c : cases) {
    EXPECT_EQ(canvas.TextWidth(c.text), c.width) << c.text;
    EXPECT_EQ(canvas.TextHeight(c.text), 16) << c.text;
  }
  Canvas with, without;
  // The skipped characters also take no room when drawn: the remaining letters land exactly where
  // fertig alone puts them.
  with.DrawText("\x01\x66\te\x80rtig\x1f", 100, 100);
  without.DrawText("fertig", 100, 100);
  EXPECT_PIXELS(Painted(with, kBlack), Painted(without, kBlack));
}

TEST(CanvasText, FarOrInvalidPositionsDrawNothing) {
  const std::pair<float, float> positions[] = {{kFar, 0}, {-kFar, 100}, {0, kNaN}, {kInf, kInf}};
  for (const auto& [x, y] : positions) {
    Canvas canvas;
    canvas.DrawText("fertig", x, y);
    EXPECT_TRUE(Painted(canvas, kBlack).empty()) << x << ", " << y;
  }
}

TEST(Font, EveryCharacterHasItsOwnGlyphAndOnlySpaceIsBlank) {
  std::set<platform::font::GlyphRows> seen;
  for (int code = 32; code <= 127; ++code) {
    const auto* glyph = platform::font::Glyph(code);
    ASSERT_NE(glyph, nullptr) << code;
    // Every one of the 96 codes from 32 to 127 has a glyph, and no two are equal; 31 and 128 have
    // none.
    const bool blank = std::all_of(glyph->begin(), glyph->end(), [](auto row) { return row == 0; });
    EXPECT_EQ(blank, code == ' ') << "code " << code;
    EXPECT_TRUE(seen.insert(*glyph).second) << "code " << code << " repeats an earlier glyph";
  }
  EXPECT_EQ(platform::font::Glyph(31), nullptr);
  EXPECT_EQ(platform::font::Glyph(128), nullptr);
}

}  // namespace

namespace clip_test {

using platform::Canvas;
using platform::Rect;

// Draws a frame's worth of every primitive: long, short, steep, wide and far-off lines, plots,
// rectangles, an image on a whole and on a half pixel, and text.
void DrawEverything(Canvas& c, const platform::Image& image) {
  // Both canvases in the clip test run exactly this sequence, so any difference between them comes
  // from the clip alone.
  c.SetLineWidth(2.0f);
  c.SetColor(64, 64, 64);
  c.DrawLine(10.5f, 20.25f, 600.0f, 610.75f, true);
  c.DrawLine(320.0f, 5.0f, 321.0f, 630.0f, true);
  c.DrawLine(-1e9f, 300.0f, 1e9f, 310.0f, false);
  c.SetColor(255, 0, 0);
  c.SetLineWidth(5.0f);
  c.DrawLine(100.0f, 400.0f, 130.0f, 390.0f, true);
  c.Plot(333.5f, 444.5f);
  c.DrawRect(200.3f, 200.7f, 80.0f, -60.2f);
  c.SetColor(0, 255, 0);
  c.DrawImage(image, 150.0f, 150.0f);
  c.DrawImage(image, 160.5f, 480.5f);
  c.DrawText("fertig", 296.0f, 312.0f);
}

struct ClipCase {
  const char* name;
  Rect clip;
};

class CanvasClip : public ::testing::TestWithParam<ClipCase> {};

TEST_P(CanvasClip, WritesOnlyInsideAndThereExactlyWhatTheFullDrawingWrites) {
  platform::Image image;
  image.Width = image.Height = 21;
  image.HandleX = image.HandleY = 10.5f;
  // Every third pixel has alpha 40, below one half, so it is left out and the image has holes to
  // test clipping against.
  for (int i = 0; i < 21 * 21; ++i) image.Pixels.push_back(i % 3 ? 0xFFC08040u : 0x40FFFFFFu);

  Canvas full, clipped;
  for (Canvas* c : {&full, &clipped}) {
    c->SetClearColor(255, 255, 255);
    c->Cls();
  }
  DrawEverything(full, image);
  clipped.SetClip(GetParam().clip);
  // The clip as the canvas keeps it. This is compared rather than the parameter, so clips that lie
  // partly or wholly off the canvas, or have no area, are checked against their stored form.
  const Rect inside = clipped.Clip();
  DrawEverything(clipped, image);
  clipped.SetClearColor(1, 2, 3);
  // The copy keeps clipped's clip, so Cls in the next line fills only the inside with 1, 2, 3 and
  // leaves the outside white.
  Canvas cleared = clipped;
  cleared.Cls();
  // A copy brings the whole drawing's pixels inside the clip and nothing outside.
  Canvas copied;
  copied.SetClearColor(255, 255, 255);
  copied.Cls();
  copied.SetClip(GetParam().clip);
  copied.CopyFrom(full);

  for (int y = 0; y < Canvas::kHeight; ++y) {
    for (int x = 0; x < Canvas::kWidth; ++x) {
      // Right and Bottom are exclusive ends: a clip of 333, 444, 1, 1 holds only the pixel 333,
      // 444.
      const bool in = x >= inside.x && x < inside.Right() && y >= inside.y && y < inside.Bottom();
      ASSERT_EQ(clipped.Pixel(x, y), in ? full.Pixel(x, y) : 0xFFFFFFu) << x << ", " << y;
      ASSERT_EQ(cleared.Pixel(x, y), in ? 0x010203u : 0xFFFFFFu) << x << ", " << y;
      ASSERT_EQ(copied.Pixel(x, y), in ? full.Pixel(x, y) : 0xFFFFFFu) << x << ", " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CanvasClip,
    ::testing::Values(ClipCase{"Whole", Canvas::FullCanvas()},
                      ClipCase{"AcrossTheLinesAndTheImage", {140, 130, 200, 90}},
                      ClipCase{"OnePixel", {333, 444, 1, 1}},
                      ClipCase{"HalfOfTheWord", {300, 300, 17, 40}},
                      ClipCase{"PartlyOffTheCanvas", {-50, 600, 200, 100}},
                      ClipCase{"WhollyOffTheCanvas", {700, 700, 10, 10}},
                      ClipCase{"NoArea", {100, 100, 0, 50}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace clip_test
