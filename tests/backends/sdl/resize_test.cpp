// A window manager may give the window another size than the one it asks for (tiling ones do).
// The picture stays in the top-left corner, cut off where the window is smaller and bordered in
// black where it is larger, and the window repaints itself at every size, whether the game
// presents again or leaves the frame on show.

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "window_fixture.h"

namespace {

using platform::Canvas;
using Frame = std::vector<std::uint32_t>;

struct Size {
  int width, height;
};

// Smaller, larger, larger one way and smaller the other, and back; each fits on the test's screen
// with the window where it opened, as reading the window back needs.
const Size kSizes[] = {{300, 200}, {900, 800}, {200, 700}, {940, 300}, {640, 640}};

using xtest::Pattern;

// The frame as a window of this size shows it.
Frame InWindow(const Frame& frame, Size size) {
  Frame shown(std::size_t(size.width) * size.height, 0);
  for (int y = 0; y < std::min(size.height, Canvas::kHeight); ++y) {
    for (int x = 0; x < std::min(size.width, Canvas::kWidth); ++x) {
      shown[std::size_t(y) * size.width + x] = frame[std::size_t(y) * Canvas::kWidth + x];
    }
  }
  return shown;
}

struct Mode {
  const char* name;
  // After the size change: nothing (the frame loop skips unchanged frames), the frame on show
  // again, or a new frame.
  enum { kNoPresent, kSameFrame, kNewFrame } present;
};

void PrintTo(const Mode& mode, std::ostream* out) {
  *out << mode.name;
}

class ResizeTest : public ::testing::Test, protected xtest::WindowFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenWindow()); }
  void TearDown() override { CloseWindow(); }

  // Gives the window a new size from outside and waits until the X server has it.
  void Resize(Size size) {
    x_.Resize(xwindow_, size.width, size.height);
    const xtest::Rect area = x_.ClientArea(xwindow_);
    ASSERT_EQ(area.width, size.width);
    ASSERT_EQ(area.height, size.height);
    area_ = area;
  }
  bool Shows(const Frame& frame, Size size) {
    const Frame expected = InWindow(frame, size);
    return WaitFor([&] {
      window_->PumpEvents();
      return x_.Pixels(xwindow_, size.width, size.height) == expected;
    });
  }
};

class ResizeEachWay : public ResizeTest, public ::testing::WithParamInterface<Mode> {};

TEST_P(ResizeEachWay, PictureIsInTheTopLeftCornerAtEverySize) {
  Frame frame = Pattern(1);
  window_->Present(frame.data());
  ASSERT_TRUE(Shows(frame, {640, 640}));
  std::uint32_t seed = 2;
  for (const Size& size : kSizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    ASSERT_NO_FATAL_FAILURE(Resize(size));
    switch (GetParam().present) {
      case Mode::kNoPresent:
        break;
      case Mode::kSameFrame:
        window_->Present(frame.data());
        break;
      case Mode::kNewFrame:
        frame = Pattern(seed++);
        window_->Present(frame.data());
        break;
    }
    EXPECT_TRUE(Shows(frame, size));
  }
}

INSTANTIATE_TEST_SUITE_P(Presents, ResizeEachWay,
                         ::testing::Values(Mode{"None", Mode::kNoPresent},
                                           Mode{"SameFrame", Mode::kSameFrame},
                                           Mode{"NewFrame", Mode::kNewFrame}),
                         [](const auto& info) { return std::string(info.param.name); });

// A changed rectangle across the edge of a smaller window is shown as far as the window reaches,
// and the rest of it once the window is large enough again.
TEST_F(ResizeTest, ChangedRectangleAcrossTheWindowsEdge) {
  const Frame before = Pattern(1);
  window_->Present(before.data());
  ASSERT_TRUE(Shows(before, {640, 640}));
  ASSERT_NO_FATAL_FAILURE(Resize({300, 200}));
  ASSERT_TRUE(Shows(before, {300, 200}));

  const platform::Rect changed{250, 150, 100, 100};
  Frame next = before;
  xtest::Change(next, changed);
  window_->Present(next.data(), {&changed, 1});
  EXPECT_TRUE(Shows(next, {300, 200}));
  ASSERT_NO_FATAL_FAILURE(Resize({640, 640}));
  EXPECT_TRUE(Shows(next, {640, 640}));
}

// The picture is not scaled to the window, so neither is the pointer: beyond the picture's edge
// it keeps counting window pixels.
TEST_F(ResizeTest, PointerMotionStaysInWindowPixels) {
  ASSERT_NO_FATAL_FAILURE(Resize({900, 800}));
  ASSERT_TRUE(PlacePointer(320, 320));
  const auto mark = Mark();
  ASSERT_TRUE(xtest::Xdo("mousemove " + At(850, 700)));
  ASSERT_TRUE(WaitMotion(mark, 850, 700));
  EXPECT_EQ(window_->MotionX(), 530);
  EXPECT_EQ(window_->MotionY(), 380);
}

}  // namespace
