// The Windows window's key codes: the game's own for the keys it reads.

#include <gtest/gtest.h>

#include "backends/win32/win32_window.h"

namespace {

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
