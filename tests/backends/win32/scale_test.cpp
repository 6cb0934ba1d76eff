// --scale auto on Windows: the monitor's DPI gives the scale, its height caps it.

#include <gtest/gtest.h>

#include "backends/win32/win32_window.h"

namespace {

TEST(Win32AutoScale, DpiGivesTheScaleAndTheHeightCapsIt) {
  const struct {
    int dpi, height, want;
  } cases[] = {
      {96, 1080, 1},                     // 100 %
      {120, 1080, 1},                    // 125 % stays sharp at 1
      {144, 1440, 1},                    // 150 %, but 1280 pixels do not fit 80 % of 1440
      {144, 1800, 2},   {192, 2160, 2},  // 200 % on a 4K screen
      {288, 2160, 2},                    // 300 % asks for 3; 1920 pixels do not fit 1728
      {96, 2160, 1},                     // a large screen at 100 % keeps its physical size
      {192, 0, 1},                       // no height known
      {960, 100000, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dpi) + " dpi, " + std::to_string(c.height) + " pixels high");
    EXPECT_EQ(platform::Win32Window::AutoScale(640, c.dpi, c.height, 8), c.want);
  }
}

TEST(Win32Keys, EscapeLettersAndDigitsAreTheGamesCodes) {
  EXPECT_EQ(platform::GameKeyCode(VK_ESCAPE), 27);
  EXPECT_EQ(platform::GameKeyCode('R'), 'R');
  EXPECT_EQ(platform::GameKeyCode('7'), '7');
  EXPECT_EQ(platform::GameKeyCode(VK_SHIFT), -1);
  EXPECT_EQ(platform::GameKeyCode(VK_F4), -1);
  EXPECT_EQ(platform::GameKeyCode(VK_BACK), platform::kKeyBackspace);
  EXPECT_EQ(platform::GameKeyCode(VK_PRIOR), platform::kKeyPageUp);
  EXPECT_EQ(platform::GameKeyCode(VK_NEXT), platform::kKeyPageDown);
  EXPECT_EQ(platform::GameKeyCode(VK_F1), platform::kKeyF1);
}

}  // namespace
