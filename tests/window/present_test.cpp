// What the X display shows of the window: the black of a fresh window, each presented frame
// exactly, and the frame again after something covered part of it.

#include <vector>

#include "platform/canvas.h"
#include "window_fixture.h"

namespace {

using platform::Canvas;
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

}  // namespace
