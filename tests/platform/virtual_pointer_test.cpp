// The browser back end's arithmetic that runs without a browser: the virtual pointer's stop at
// the picture's edge.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "backends/web/virtual_pointer.h"

namespace {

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
