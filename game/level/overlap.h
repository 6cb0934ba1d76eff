#pragma once

// How much of their walls two levels share: the window's 8-pixel cells their obstacles cover,
// compared as a set, so that levels which only look alike can be told apart from copies.

#include <bitset>
#include <cstdint>

#include "game/level/level.h"

namespace game::level {

inline constexpr int kOverlapCell = 8;
inline constexpr int kOverlapSide = 640 / kOverlapCell;

// Cell (cx, cy) is bit cy * kOverlapSide + cx.
using ObstacleCells = std::bitset<kOverlapSide * kOverlapSide>;

// The cells that any pixel of an obstacle, clipped to the window, falls in. An obstacle with
// no width or height holds no pixel, as the rules see it.
ObstacleCells ObstacleCellsOf(const Level& level);

struct Overlap {
  std::int64_t Shared = 0, Either = 0;  // cells in both, cells in one or both
  // Shared over Either; two levels without obstacles in the window share nothing.
  double Fraction() const { return Either == 0 ? 0.0 : double(Shared) / double(Either); }
  // Exact, in whole numbers: more than percent % of the cells are shared.
  bool Above(int percent) const { return Shared * 100 > std::int64_t(percent) * Either; }
};

Overlap ObstacleOverlap(const Level& a, const Level& b);

}  // namespace game::level
