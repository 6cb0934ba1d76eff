// The line the window shows while the daily level is made, and the thread that makes it.

#include "app/daily_making.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "game/daily_level.h"
#include "platform/canvas.h"
#include "platform/scripted_input.h"
#include "shown_screen.h"

namespace {

struct WaitCase {
  const char* name;
  int ready_after;            // frames until the level is there; -1 never
  platform::ScriptStep step;  // what the player does in the second frame
  bool level_reached;
};

class ShowWhileMakingTest : public testing::TestWithParam<WaitCase> {};

// Escape and the close request end the wait even while the level is never made; the pointer's
// motion and presses meanwhile never reach the game.
TEST_P(ShowWhileMakingTest, ShowsTheLineUntilTheLevelOrTheEnd) {
  const WaitCase& c = GetParam();
  platform::ScriptedInput input;
  input.Queue({});
  input.Queue(c.step);
  app_test::Recorder screen;
  int frames = 0;
  const bool reached =
      app::ShowWhileMaking([&] { return c.ready_after >= 0 && frames >= c.ready_after; }, input,
                           screen, [&] { ++frames; });
  EXPECT_EQ(reached, c.level_reached);
  EXPECT_EQ(input.MotionX(), 0);
  EXPECT_EQ(input.LeftPresses(), 0);
  if (c.ready_after == 0) {
    EXPECT_EQ(screen.presents, 0) << "a level made at once shows no line";
    return;
  }
  // Shown once, and the screen keeps it: the line in dark grey on white, in the middle.
  EXPECT_EQ(screen.presents, 1);
  platform::Canvas probe;
  const int w = probe.TextWidth(app::kMakingDailyText);
  const int h = probe.TextHeight(app::kMakingDailyText);
  int dark = 0;
  for (int y = (640 - h) / 2; y < (640 + h) / 2; ++y) {
    for (int x = (640 - w) / 2; x < (640 + w) / 2; ++x) dark += screen.Pixel(x, y) == 0x404040;
  }
  EXPECT_GT(dark, 50);
  EXPECT_EQ(screen.Pixel(5, 5), 0xFFFFFFu);
  EXPECT_EQ(screen.Pixel(320, 100), 0xFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShowWhileMakingTest,
    testing::Values(WaitCase{"MadeAtOnce", 0, {}, true},
                    WaitCase{"MadeAfterFrames", 5, {.dx = 30, .dy = 40, .presses = 2}, true},
                    WaitCase{"EscapeFirst", -1, {.escapes = 1}, false},
                    WaitCase{"CloseFirst", -1, {.close = true}, false},
                    WaitCase{"EscapeBeatsALevelMadeTheSameFrame", 1, {.escapes = 1}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The thread's level is the date's level, byte for byte.
TEST(DailyMaker, MakesTheDatesLevel) {
  std::string problem;
  const auto direct = game::MakeDailyLevel({2026, 12, 17}, &problem);
  ASSERT_TRUE(direct) << problem;
  std::optional<game::DailyLevel> made;
  {
    app::DailyMaker maker({2026, 12, 17});
    while (!maker.Ready()) std::this_thread::yield();
    made = maker.Take(&problem);
  }
  ASSERT_TRUE(made) << problem;
  EXPECT_EQ(made->Bytes, direct->Bytes);
  EXPECT_EQ(made->Par, direct->Par);
  EXPECT_EQ(made->FairPar, direct->FairPar);
}

// A maker given up at once ends its thread: the generator stops within its bounded solves, with
// the reason and no level.
TEST(DailyMaker, StopsWhenGivenUp) {
  std::atomic<bool> stop{true};
  std::string problem;
  EXPECT_FALSE(game::MakeDailyLevel({2027, 10, 26}, &problem, &stop));
  EXPECT_EQ(problem, "stopped before a level was made");
  for (int i = 0; i < 3; ++i) app::DailyMaker maker({2027, 10, 26});
}

}  // namespace
