#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/sleep_pacer.h"

namespace {

using Clock = platform::SleepPacer::Clock;
using std::chrono::milliseconds;

struct PaceCase {
  const char* name;
  // Time spent in each frame before it waits, in ms.
  std::vector<int> work;
  // When each wait returns, in ms since the first wait began.
  std::vector<int> wakes;
  // Sleeps end this early when an event comes (0: they last as asked).
  int event_every_ms = 0;
};

class SleepPacerPace : public ::testing::TestWithParam<PaceCase> {};

TEST_P(SleepPacerPace, WakesOnTheNextTickAheadAndNeverCatchesUp) {
  const PaceCase& c = GetParam();
  const Clock::time_point origin{};
  Clock::time_point now = origin;
  platform::SleepPacer pacer(
      milliseconds(16), [&] { return now; },
      [&](int ms) {
        ASSERT_GT(ms, 0);
        now += milliseconds(c.event_every_ms > 0 && c.event_every_ms < ms ? c.event_every_ms : ms);
      });
  std::vector<int> wakes;
  bool first = true;
  for (int w : c.work) {
    if (!first) now += milliseconds(w);
    first = false;
    pacer.Wait();
    wakes.push_back(
        static_cast<int>(std::chrono::duration_cast<milliseconds>(now - origin).count()));
  }
  EXPECT_EQ(wakes, c.wakes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SleepPacerPace,
    ::testing::Values(
        PaceCase{"OnTime", {0, 5, 5, 15}, {16, 32, 48, 64}},
        // A wait that starts on a tick still sleeps a whole period.
        PaceCase{"WorkOfExactlyOnePeriod", {0, 16, 16}, {16, 48, 80}},
        // 40 ms of work passes the ticks at 32 and 48: the next frame is at 64, not at once.
        PaceCase{"LongFrameDropsTheTicksItMissed", {0, 40, 1, 1}, {16, 64, 80, 96}},
        // Stopped for a second: one frame on the next tick ahead, then the usual pace.
        PaceCase{"StoppedProcess", {0, 1000, 0, 0}, {16, 1024, 1040, 1056}},
        // Events cut the sleeps short; the pacer sleeps on until the tick.
        PaceCase{"EventsWakeItEarly", {0, 2, 2}, {16, 32, 48}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
