// Rectangles may come from anywhere an int reaches (a level's far positions, a caller's damage
// list): their edges, overlaps and bounds must not wrap near the ends of the int range.

#include "platform/rect.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace {

using platform::Rect;

TEST(RectEdges, PassTheIntRangeWithoutWrapping) {
  const struct {
    Rect r;
    std::int64_t right, bottom;
  } cases[] = {
      {{0, 0, 640, 640}, 640, 640},
      {{INT_MAX - 5, INT_MAX, 100, INT_MAX}, std::int64_t{INT_MAX} + 95, 2 * std::int64_t{INT_MAX}},
      {{INT_MIN, INT_MIN, -1, INT_MIN}, std::int64_t{INT_MIN} - 1, 2 * std::int64_t{INT_MIN}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.r.Right(), c.right) << c.r.x << " + " << c.r.w;
    EXPECT_EQ(c.r.Bottom(), c.bottom) << c.r.y << " + " << c.r.h;
  }
}

TEST(RectIntersect, NearTheIntRange) {
  const Rect canvas{0, 0, 640, 640};
  const struct {
    const char* name;
    Rect a, b, both;
  } cases[] = {
      {"inside", {10, 20, 30, 40}, canvas, {10, 20, 30, 40}},
      {"across an edge", {600, -10, 100, 20}, canvas, {600, 0, 40, 10}},
      {"apart", {700, 0, 10, 10}, canvas, {}},
      {"touching", {640, 0, 10, 10}, canvas, {}},
      {"no area", {10, 10, 0, 5}, canvas, {}},
      // Right edges past INT_MAX wrapped to negatives and lost the overlap, or made one up.
      {"far right edge",
       {INT_MAX - 5, 0, 100, 10},
       {INT_MAX - 10, 0, 8, 10},
       {INT_MAX - 5, 0, 3, 10}},
      {"far right edge off the canvas", {INT_MAX - 5, 0, 100, 10}, canvas, {}},
      {"from the far left across the canvas", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, canvas, {}},
      {"from half the far left across the canvas",
       {INT_MIN / 2, INT_MIN / 2, INT_MAX, INT_MAX},
       canvas,
       canvas},
      {"the whole int range",
       {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
       {-1, -1, INT_MAX, INT_MAX},
       {-1, -1, 0, 0}},
      {"both far",
       {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
       {INT_MAX - 1, INT_MAX - 1, 5, 5},
       {INT_MAX, INT_MAX, 4, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Rect got = platform::Intersect(c.a, c.b);
    EXPECT_EQ(got.Empty(), c.both.Empty());
    if (!c.both.Empty()) EXPECT_EQ(got, c.both);
    EXPECT_EQ(platform::Intersect(c.b, c.a), got);
  }
}

TEST(RectBounding, NearTheIntRange) {
  const struct {
    const char* name;
    Rect a, b, bounds;
  } cases[] = {
      {"apart", {0, 0, 10, 10}, {100, 50, 10, 10}, {0, 0, 110, 60}},
      {"one without area", {5, 5, 0, 100}, {100, 50, 10, 10}, {100, 50, 10, 10}},
      {"far right edge",
       {INT_MAX - 5, 0, 100, 10},
       {INT_MAX - 200, 5, 10, 10},
       {INT_MAX - 200, 0, 295, 15}},
      // Wider than an int holds: cut, but never so that the canvas falls out of it.
      {"the whole int range",
       {INT_MIN, INT_MIN, 10, 10},
       {INT_MAX - 10, INT_MAX - 10, 10, 10},
       {-(1 << 30), -(1 << 30), INT_MAX, INT_MAX}},
      {"wide and far right",
       {1 << 30, 0, INT_MAX, 10},
       {(1 << 30) + 10, 0, INT_MAX, 10},
       {1 << 30, 0, INT_MAX, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::Bounding(c.a, c.b), c.bounds);
    EXPECT_EQ(platform::Bounding(c.b, c.a), c.bounds);
  }
  // What is cut off an over-wide bound lies beyond 2^30 from the canvas: the canvas stays in it.
  const Rect wide = platform::Bounding({INT_MIN, INT_MIN, 1, 1}, {INT_MAX - 1, INT_MAX - 1, 1, 1});
  EXPECT_EQ(platform::Intersect(wide, {0, 0, 640, 640}), (Rect{0, 0, 640, 640}));
}

}  // namespace
