// --scale N: the window N times the size, each pixel of the game an N x N block, and pointer
// motion measured in game pixels with the remainder kept. Needs a screen large enough for a
// window of 3 x 640 pixels (tests/backends/sdl/CMakeLists.txt gives it its own X server).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "window_fixture.h"

namespace {

using platform::Canvas;
using Frame = std::vector<std::uint32_t>;

using xtest::Pattern;

// The picture a window of that scale must show for the frame: each pixel an N x N block.
Frame Enlarged(const Frame& frame, int n) {
  const int size = Canvas::kWidth * n;
  Frame out(std::size_t(size) * size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) out[std::size_t(y) * size + x] = frame[(y / n) * 640 + x / n];
  }
  return out;
}

class ScaledWindow : public ::testing::TestWithParam<int>, protected xtest::WindowFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenWindow(GetParam())); }
  void TearDown() override { CloseWindow(); }
  int N() const { return GetParam(); }
  bool Shows(const Frame& frame) {
    const Frame want = Enlarged(frame, N());
    return WaitFor([&] {
      window_->PumpEvents();
      return x_.Pixels(xwindow_, 640 * N(), 640 * N()) == want;
    });
  }
};

TEST_P(ScaledWindow, IsNTimesTheSizeAndShowsEachPixelAsABlock) {
  EXPECT_EQ(area_.width, 640 * N());
  EXPECT_EQ(area_.height, 640 * N());
  Frame frame = Pattern(5);
  window_->Present(frame.data());
  EXPECT_TRUE(Shows(frame));
  // A change inside one small rectangle, presented as only that rectangle.
  for (int y = 300; y < 310; ++y) {
    for (int x = 17; x < 29; ++x) frame[y * 640 + x] ^= 0x00FFFF;
  }
  const platform::Rect changed{17, 300, 12, 10};
  window_->Present(frame.data(), {&changed, 1});
  EXPECT_TRUE(Shows(frame));
}

TEST_P(ScaledWindow, MotionIsInGamePixelsAndNoRemainderIsLost) {
  ASSERT_TRUE(PlacePointer(100 * N(), 100 * N()));
  // Single window pixels, each less than a game pixel when N > 1: they add up all the same.
  int moved = 0;
  for (int step = 1; step <= 2 * N() + 1; ++step) {
    const std::size_t mark = Mark();
    ASSERT_TRUE(xtest::Xdo("mousemove " + At(100 * N() + step, 100 * N())));
    ASSERT_TRUE(WaitMotion(mark, 100 * N() + step, 100 * N()));
    moved += window_->MotionX();
    EXPECT_EQ(moved, step / N()) << "after " << step << " window pixels";
    EXPECT_EQ(window_->MotionY(), 0);
  }
  // And back, past where it started: motion to the left counts the same way.
  const std::size_t mark = Mark();
  ASSERT_TRUE(xtest::Xdo("mousemove " + At(100 * N() - 1, 100 * N())));
  ASSERT_TRUE(WaitMotion(mark, 100 * N() - 1, 100 * N()));
  moved += window_->MotionX();
  EXPECT_EQ(moved, -1);
}

TEST_P(ScaledWindow, PlacingThePointerPutsItOnTheGamePixelsBlock) {
  window_->MoveMouse(123, 45);
  int px = 0, py = 0;
  ASSERT_TRUE(WaitFor([&] {
    x_.Pointer(&px, &py);
    return px == area_.x + 123 * N() && py == area_.y + 45 * N();
  })) << px - area_.x
      << ", " << py - area_.y;
  EXPECT_EQ(window_->MotionX(), 0);
  EXPECT_EQ(window_->MotionY(), 0);
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledWindow, ::testing::Values(1, 2, 3),
                         [](const auto& info) { return "x" + std::to_string(info.param); });

}  // namespace

namespace {

class AutoScaledWindow : public ::testing::Test, protected xtest::WindowFixture {
 protected:
  void TearDown() override { CloseWindow(); }
};

// This test's screen is 2048 pixels high: 80 % of it holds two times 640, not three.
TEST_F(AutoScaledWindow, TakesTheLargestScaleTheScreenHolds) {
  ASSERT_NO_FATAL_FAILURE(OpenWindow(platform::kAutoScale));
  const int want = platform::AutoScale(640, x_.ScreenHeight());
  ASSERT_EQ(want, 2)
      << "run on a screen 2048 pixels high, as tests/backends/sdl/CMakeLists.txt does";
  EXPECT_EQ(window_->Scale(), want);
  EXPECT_EQ(area_.width, 640 * want);
  EXPECT_EQ(area_.height, 640 * want);
}

}  // namespace
