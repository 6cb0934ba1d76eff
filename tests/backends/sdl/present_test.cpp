// What the X display shows of the window: the black of a fresh window, each presented frame
// exactly, only what lies inside the rectangles a present names, and the frame again after
// something covered part of it.

#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "window_fixture.h"

namespace {

using platform::Canvas;
using platform::Rect;
// Distinct in every channel of every pixel, so a swapped channel, a shifted row or a flipped
// image all show.
std::vector<std::uint32_t> Pattern() {
  std::vector<std::uint32_t> pixels(Canvas::kWidth * Canvas::kHeight);
  for (int y = 0; y < Canvas::kHeight; ++y) {
    for (int x = 0; x < Canvas::kWidth; ++x) {
      pixels[y * Canvas::kWidth + x] = std::uint32_t(x * 255 / 639) << 16 |
                                       std::uint32_t(y * 255 / 639) << 8 |
                                       std::uint32_t((x ^ y) & 0xFF);
    }
  }
  return pixels;
}

class PresentTest : public ::testing::Test, protected xtest::WindowFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenWindow()); }
  void TearDown() override { CloseWindow(); }

  std::vector<std::uint32_t> Shown() { return x_.Pixels(xwindow_, 640, 640); }
  // Dispatches the window's events until the display shows `expected`.
  bool Shows(const std::vector<std::uint32_t>& expected) {
    return WaitFor([&] {
      window_->PumpEvents();
      return Shown() == expected;
    });
  }
};

TEST_F(PresentTest, OpensBlack) {
  EXPECT_TRUE(Shows(std::vector<std::uint32_t>(640 * 640, 0)));
}

TEST_F(PresentTest, ShowsTheFrameExactly) {
  const auto frame = Pattern();
  window_->Present(frame.data());
  EXPECT_TRUE(Shows(frame));

  Canvas canvas;
  canvas.SetClearColor(12, 34, 56);
  canvas.Cls();
  window_->PresentAll(canvas);
  EXPECT_TRUE(Shows(std::vector<std::uint32_t>(640 * 640, 0x0C2238)));
}

TEST_F(PresentTest, UncoveredPartIsRepainted) {
  const auto frame = Pattern();
  window_->Present(frame.data());
  ASSERT_TRUE(Shows(frame));
  Window cover = x_.MapCover({area_.x + 100, area_.y + 150, 200, 120});
  x_.Destroy(cover);
  // The server keeps no copy of what was under the cover: until the game repaints, the cover's
  // white stays there.
  ASSERT_NE(Shown(), frame) << "the X server restored the window itself; nothing to test";
  EXPECT_TRUE(Shows(frame));
}

struct RegionCase {
  const char* name;
  std::vector<Rect> changes;  // where the new frame differs from the one on show
  std::vector<Rect> changed;  // what the present names
};

void PrintTo(const RegionCase& c, std::ostream* out) {
  *out << c.name;
}

// The caller promises that outside the named rectangles nothing changed; where it breaks that
// promise the window keeps showing the frame before.
const RegionCase kRegionCases[] = {
    {"FullFrame", {Canvas::FullCanvas()}, {Canvas::FullCanvas()}},
    {"SmallRectAroundTheChange", {{100, 200, 20, 10}}, {{95, 195, 40, 30}}},
    {"ChangeOutsideTheRectIsNotShown",
     {{100, 200, 20, 10}, {500, 40, 30, 30}},
     {{95, 195, 40, 30}}},
    {"OnlyAChangeOutsideTheRect", {{500, 40, 30, 30}}, {{95, 195, 40, 30}}},
    // Columns too: the rows the rectangle crosses are shown only inside it.
    {"RectCutsThroughTheChange", {{100, 100, 50, 50}}, {{120, 120, 10, 200}}},
    {"OverlappingRects", {{100, 100, 50, 50}}, {{90, 90, 40, 40}, {110, 110, 60, 60}}},
    {"RectsPartlyOffTheCanvas",
     {{620, 630, 20, 10}, {0, 0, 8, 8}},
     {{600, 600, 100, 100}, {-50, -40, 58, 48}}},
    {"RectsWhollyOffTheCanvas",
     {Canvas::FullCanvas()},
     {{640, 0, 10, 10}, {-20, -20, 20, 20}, {0, 700, 5, 5}}},
    {"RectsWithoutArea", {Canvas::FullCanvas()}, {{10, 10, 0, 50}, {10, 10, 50, -5}}},
    // Far edges beyond the int range, and a rectangle from far off that holds the whole canvas.
    {"RectsReachingPastTheIntRange",
     {Canvas::FullCanvas()},
     {{INT_MAX - 5, 0, 100, 10}, {0, INT_MAX - 5, 10, 100}}},
    {"RectFromFarOffOverTheCanvas",
     {{0, 0, 20, 20}, {600, 620, 40, 20}},
     {{INT_MIN / 2, INT_MIN / 2, INT_MAX, INT_MAX}}},
    {"EmptyList", {Canvas::FullCanvas()}, {}},
};

class PresentRegion : public PresentTest, public ::testing::WithParamInterface<RegionCase> {};

TEST_P(PresentRegion, ShowsTheNewFrameInsideTheRectanglesOnly) {
  const RegionCase& c = GetParam();
  const auto before = Pattern();
  window_->Present(before.data());
  ASSERT_TRUE(Shows(before));

  auto next = before;
  for (const Rect& change : c.changes) xtest::Change(next, change);
  auto expected = before;
  auto inside = [](long long v, long long from, long long size) {
    return v >= from && v < from + size;
  };
  for (const Rect& rect : c.changed) {
    for (int y = 0; y < Canvas::kHeight; ++y) {
      for (int x = 0; x < Canvas::kWidth; ++x) {
        if (inside(x, rect.x, rect.w) && inside(y, rect.y, rect.h)) {
          expected[y * Canvas::kWidth + x] = next[y * Canvas::kWidth + x];
        }
      }
    }
  }
  const std::uint64_t uploads = window_->Uploads();
  window_->Present(next.data(), c.changed);
  EXPECT_TRUE(Shows(expected));
  EXPECT_EQ(window_->Uploads() - uploads, expected == before ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Rects, PresentRegion, ::testing::ValuesIn(kRegionCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
