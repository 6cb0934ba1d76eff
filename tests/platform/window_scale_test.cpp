// The windows' scale rule: the automatic scale from the screen's height and dots per inch, and an
// asked scale cut down to what the screen holds.

#include "platform/window_scale.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct AutoCase {
  int screen_height;
  int scale;
};

class AutoScale : public ::testing::TestWithParam<AutoCase> {};

TEST_P(AutoScale, LargestThatFitsEightyPercentOfTheHeight) {
  EXPECT_EQ(platform::AutoScale(640, GetParam().screen_height), GetParam().scale);
}

INSTANTIATE_TEST_SUITE_P(
    Heights, AutoScale,
    ::testing::Values(AutoCase{0, 1}, AutoCase{-5, 1}, AutoCase{600, 1}, AutoCase{1080, 1},
                      AutoCase{1599, 1}, AutoCase{1600, 2}, AutoCase{2160, 2}, AutoCase{2400, 3},
                      AutoCase{4320, 5}, AutoCase{100000, 8}),
    [](const auto& info) {
      return "h" + std::to_string(info.param.screen_height < 0 ? 0 : info.param.screen_height) +
             (info.param.screen_height < 0 ? "neg" : "");
    });

TEST(AutoScaleWithDpi, DpiGivesTheScaleAndTheHeightCapsIt) {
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
    EXPECT_EQ(platform::AutoScale(640, c.height, c.dpi), c.want);
  }
}

TEST(FittingScale, TheLargestUpToTheAskedThatTheScreenHolds) {
  const struct {
    const char* what;
    int asked, width, height, want;
  } cases[] = {
      {"fits", 2, 1920, 1280, 2},
      {"fits exactly", 2, 1280, 1280, 2},
      {"one pixel short in height", 2, 1920, 1279, 1},
      {"one pixel short in width", 2, 1279, 2000, 1},
      {"three asked, two fit", 3, 2560, 1400, 2},
      {"nothing fits: still 1", 4, 300, 200, 1},
      {"size unknown: as asked", 3, 0, 0, 3},
      {"height unknown: as asked", 3, 1920, -1, 3},
      {"beyond the largest", 99, 100000, 100000, platform::kMaxScale},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(platform::FittingScale(c.asked, 640, c.width, c.height), c.want);
  }
}

}  // namespace
