// The obstacle cells of a level and the share of them two levels have in common.

#include "game/level/overlap.h"

#include <algorithm>

namespace game::level {

ObstacleCells ObstacleCellsOf(const Level& level) {
  constexpr std::int64_t kWindow = kOverlapCell * kOverlapSide;
  ObstacleCells cells;
  for (const auto& o : level.Obstacles) {
    // 64 bits: a corner near the 32-bit limit plus its size must not wrap round.
    const std::int64_t x0 = std::max<std::int64_t>(o.X, 0);
    const std::int64_t y0 = std::max<std::int64_t>(o.Y, 0);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t(o.X) + o.W, kWindow);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t(o.Y) + o.H, kWindow);
    if (x1 <= x0 || y1 <= y0) continue;
    for (std::int64_t cy = y0 / kOverlapCell; cy <= (y1 - 1) / kOverlapCell; ++cy) {
      for (std::int64_t cx = x0 / kOverlapCell; cx <= (x1 - 1) / kOverlapCell; ++cx) {
        cells.set(std::size_t(cy * kOverlapSide + cx));
      }
    }
  }
  return cells;
}

Overlap ObstacleOverlap(const Level& a, const Level& b) {
  const auto ca = ObstacleCellsOf(a), cb = ObstacleCellsOf(b);
  return {std::int64_t((ca & cb).count()), std::int64_t((ca | cb).count())};
}

}  // namespace game::level
