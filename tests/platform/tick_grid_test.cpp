// The frame pace every back end keeps: where the waits end, how many ticks each reports, and
// that tick n falls at exactly n periods on any counter, however long the game runs.

#include "platform/tick_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

namespace {

using platform::TickGrid;

// A counter of microseconds; the rows are in milliseconds.
constexpr std::uint64_t kPerSecond = 1'000'000;
std::uint64_t Counts(double ms) {
  return std::uint64_t(std::llround(ms * 1000));
}

struct PaceCase {
  const char* name;
  // Time each frame spends after the previous wait ended (the first: after the grid started).
  std::vector<double> work;
  // When each wait ends, in ms from the start, and the ticks it reports.
  std::vector<double> wakes;
  std::vector<int> ticks;
  // An event cuts every wait of the back end short after this long (0: none comes).
  double event_every = 0;
  // The back end's waits end this much after the time asked for.
  double late_by = 0;
};

void PrintTo(const PaceCase& c, std::ostream* out) {
  *out << c.name;
}

class TickGridPace : public ::testing::TestWithParam<PaceCase> {};

TEST_P(TickGridPace, EndsEachWaitOnTheGrid) {
  const PaceCase& c = GetParam();
  TickGrid grid(16, kPerSecond, 0);
  std::uint64_t now = 0;
  std::vector<double> wakes;
  std::vector<int> ticks;
  for (double work : c.work) {
    now += Counts(work);
    ticks.push_back(grid.Wait([&] { return now; },
                              [&](std::uint64_t due, std::uint64_t at) {
                                EXPECT_GT(due, at) << "asked to wait for a time already passed";
                                const std::uint64_t event = at + Counts(c.event_every);
                                now = std::max(at + 1, c.event_every > 0 && event < due
                                                           ? event
                                                           : due + Counts(c.late_by));
                              }));
    wakes.push_back(double(now) / 1000);
  }
  EXPECT_EQ(wakes, c.wakes);
  EXPECT_EQ(ticks, c.ticks);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TickGridPace,
    ::testing::Values(
        PaceCase{"OnTime", {0, 5, 15.999, 0.5, 0}, {16, 32, 48, 64, 80}, {1, 1, 1, 1, 1}},
        // Waits that end late do not push the grid: the next tick stays where it was.
        PaceCase{"LateWakeUps", {0, 0.9, 0.2}, {19, 35, 51}, {1, 1, 1}, 0, 3},
        // Events cut the waits short; the wait goes on until the tick.
        PaceCase{"EventsWakeItEarly", {0, 2, 2}, {16, 32, 48}, {1, 1, 1}, 3},
        // A frame of exactly one period ends on a tick no wait took yet: the wait takes it at
        // once, and the pace stays one frame per tick.
        PaceCase{"WorkOfExactlyOnePeriod", {0, 16, 16}, {16, 32, 48}, {1, 1, 1}},
        // 40 ms of work passes the ticks at 32 and 48: the wait reports both at once, and the
        // next frame waits for 64 rather than running them back to back.
        PaceCase{"LongFrameIsReportedNotMadeUp", {0, 40, 1, 1}, {16, 56, 64, 80}, {1, 2, 1, 1}},
        // Stopped for a second (a stalled process, a page in the background): one frame at once,
        // then the old pace on the old grid.
        PaceCase{"Stall", {0, 1000, 0, 0}, {16, 1016, 1024, 1040}, {1, 62, 1, 1}},
        PaceCase{"FirstWaitLate", {96, 0}, {96, 112}, {6, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TickGridMsUntil, RoundsUp) {
  const TickGrid grid(16, kPerSecond, 0);
  const struct {
    std::uint64_t due, now, ms;
  } cases[] = {{5000, 5000, 0}, {4000, 5000, 0}, {5001, 5000, 1},
               {6000, 5000, 1}, {6001, 5000, 2}, {21000, 5000, 16}};
  for (const auto& c : cases) EXPECT_EQ(grid.MsUntil(c.due, c.now), c.ms) << c.due - c.now;
}

TEST(TickGridCounts, TickNFallsAtExactlyNPeriods) {
  const std::uint64_t frequencies[] = {1'000'000'000, 3'579'545, 19'200'000, 1'000};
  // The last one is two years of play.
  const std::uint64_t ticks[] = {1, 2, 3, 62, 63, 1'000'000, 125ull * 3600 * 24 * 365};
  for (std::uint64_t f : frequencies) {
    for (std::uint64_t n : ticks) {
      const std::uint64_t at = TickGrid::CountsToTick(n, f, 16);
      EXPECT_EQ(TickGrid::TicksAfter(at, f, 16), n) << "frequency " << f << ", tick " << n;
      EXPECT_EQ(TickGrid::TicksAfter(at - 1, f, 16), n - 1) << "frequency " << f << ", tick " << n;
    }
  }
  EXPECT_EQ(TickGrid::CountsToTick(225'000, 1'000'000'000, 16), 3'600'000'000'000ull);
}

}  // namespace
