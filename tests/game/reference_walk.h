#pragma once

// The obstacle test's sampling walked one unit of x at a time, exactly as the rules describe it:
// the reference the fast LineHitsRect is checked and measured against.

#include <cmath>
#include <cstdint>

#include "game/model.h"

namespace game_test {

inline int ReferenceHits(const game::TVector& a, const game::TVector& b, const game::TVector& p,
                         const game::TVector& s) {
  game::TVector l = a.X < b.X ? a : b;
  game::TVector r = a.X < b.X ? b : a;
  if (l.X == r.X) l.X = static_cast<float>(static_cast<double>(l.X) + 0.1f);
  const double slope = (static_cast<double>(r.Y) - l.Y) / (static_cast<double>(r.X) - l.X);
  const auto n = static_cast<std::int64_t>(std::trunc(static_cast<double>(r.X) - l.X));
  for (std::int64_t i = 0; i <= n; ++i) {
    const double sx = std::trunc(l.X + static_cast<double>(i));
    const double sy = std::trunc(l.Y + static_cast<double>(i) * slope);
    if (sx > p.X && sx < static_cast<double>(p.X) + s.X && sy > p.Y &&
        sy < static_cast<double>(p.Y) + s.Y)
      return 1;
  }
  return 0;
}

}  // namespace game_test
