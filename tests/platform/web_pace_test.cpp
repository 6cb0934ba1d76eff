// The browser back end's arithmetic that runs without a browser: the frame grid the page's timer
// waits for, and the virtual pointer's stop at the picture's edge.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "backends/web/virtual_pointer.h"
#include "platform/tick_grid.h"

namespace {

TEST(TickGrid, KeepsTheGridAndSkipsTheTicksALateFrameMissed) {
  const struct {
    const char* name;
    std::vector<double> nows;  // when each frame ends and asks for the next tick
    std::vector<double> ticks;
  } cases[] = {
      {"on time", {0, 16, 32.5, 48.9}, {16, 32, 48, 64}},
      // A timer that fires late does not push the grid: the next tick stays where it was.
      {"late timers", {3, 19.9, 35.2}, {16, 32, 48}},
      {"just in time", {15.999}, {16}},
      // A frame that ends on a tick waits for the one after it.
      {"on a tick", {16}, {32}},
      // A long stall: the missed ticks are not run back to back.
      {"stall", {0, 100, 101}, {16, 112, 128}},
      {"stall to a tick", {96}, {112}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::TickGrid grid(16);
    grid.Start(0);
    std::vector<double> ticks;
    for (double now : c.nows) ticks.push_back(grid.Next(now));
    EXPECT_EQ(ticks, c.ticks);
  }
}

TEST(VirtualPointer, StopsAtThePictureEdge) {
  const struct {
    std::int64_t from, by, to;
  } cases[] = {
      {100, 50, 150},
      {100, -100, 0},
      {100, -101, 0},
      {600, 39, 639},
      {600, 40, 639},
      {639, 1, 639},
      {0, -1, 0},
      {0, 639, 639},
      // Put beyond an edge by a warp: never further out, free to come back.
      {700, 5, 700},
      {700, -5, 695},
      {700, -700, 0},
      {-30, -1, -30},
      {-30, 10, -20},
      {-30, 700, 639},
      {5, 0, 5},
      {2147483647, 1, 2147483647},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::VirtualPointerMove(c.from, c.by, 640), c.to) << c.from << " by " << c.by;
  }
}

}  // namespace
