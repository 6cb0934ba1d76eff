// A frame equal to the one on show is not uploaded again, yet the window never loses it: whatever
// hid the window, the frame comes back when the window system asks for a repaint. A changed
// frame, even by one pixel, is uploaded and shown.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "window_fixture.h"

namespace {

using platform::Canvas;
using Frame = std::vector<std::uint32_t>;

using xtest::Pattern;

class FrameSkipTest : public ::testing::Test, protected xtest::WindowFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenWindow()); }
  void TearDown() override { CloseWindow(); }

  Frame Shown() { return x_.Pixels(xwindow_, 640, 640); }
  bool Shows(const Frame& expected) {
    return WaitFor([&] {
      window_->PumpEvents();
      return Shown() == expected;
    });
  }
  // Presents and waits until the display shows it; gives the uploads the present made.
  std::uint64_t PresentAndShow(const Frame& frame) {
    const std::uint64_t before = window_->Uploads();
    window_->Present(frame.data());
    EXPECT_TRUE(Shows(frame));
    return window_->Uploads() - before;
  }
};

struct Hiding {
  const char* name;
  void (*hide)(xtest::XClient& x, Window window, const xtest::Rect& area);
};

void PrintTo(const Hiding& hiding, std::ostream* out) {
  *out << hiding.name;
}

// Each leaves the window's area painted by something else, with the game not yet told.
const Hiding kHidings[] = {
    {"PartlyCovered",
     [](xtest::XClient& x, Window, const xtest::Rect& area) {
       x.Destroy(x.MapCover({area.x + 100, area.y + 150, 200, 120}));
     }},
    {"WhollyCovered",
     [](xtest::XClient& x, Window, const xtest::Rect& area) {
       x.Destroy(x.MapCover({area.x - 10, area.y - 10, area.width + 20, area.height + 20}));
     }},
    {"MinimisedAndRestored",
     [](xtest::XClient& x, Window window, const xtest::Rect& area) {
       x.Unmap(window);
       // Paint the vacated area, so that only the game can bring the frame back.
       x.Destroy(x.MapCover(area));
       x.Map(window);
     }},
};

class FrameSkipAfterHiding : public FrameSkipTest, public ::testing::WithParamInterface<Hiding> {};

TEST_P(FrameSkipAfterHiding, SkippedFrameIsRepaintedAndTheNextOneShown) {
  const Frame a = Pattern(1), b = Pattern(2);
  ASSERT_EQ(PresentAndShow(a), 1u);
  EXPECT_EQ(PresentAndShow(a), 0u) << "an unchanged frame was uploaded again";

  GetParam().hide(x_, xwindow_, area_);
  ASSERT_TRUE(x_.Viewable(xwindow_));
  ASSERT_NE(Shown(), a) << "the X server restored the window itself; nothing to test";
  EXPECT_TRUE(Shows(a)) << "the skipped frame was not repainted";

  // Presenting the frame on show again after the repaint still needs no upload; a new one does.
  EXPECT_EQ(PresentAndShow(a), 0u);
  EXPECT_EQ(PresentAndShow(b), 1u);
}

INSTANTIATE_TEST_SUITE_P(Hidings, FrameSkipAfterHiding, ::testing::ValuesIn(kHidings),
                         [](const auto& info) { return std::string(info.param.name); });

// Changed pixels, by index: alone, in rows far apart, in neighbouring rows and at the edges.
TEST_F(FrameSkipTest, ChangedPixelsAreUploadedAndShown) {
  constexpr std::size_t kRow = Canvas::kWidth;
  constexpr std::size_t kLast = kRow * Canvas::kHeight - 1;
  const std::vector<std::vector<std::size_t>> changes = {
      {0},
      {kLast / 2},
      {kLast},
      {0, kLast},
      {10 * kRow + 5, 13 * kRow + 600},
      {100 * kRow, 300 * kRow + 320, 301 * kRow + 639, 500 * kRow + 1},
  };
  Frame frame = Pattern(3);
  ASSERT_EQ(PresentAndShow(frame), 1u);
  for (const auto& change : changes) {
    SCOPED_TRACE(::testing::PrintToString(change));
    for (std::size_t index : change) frame[index] ^= 0x010101;
    EXPECT_EQ(PresentAndShow(frame), 1u);
  }
}

}  // namespace
