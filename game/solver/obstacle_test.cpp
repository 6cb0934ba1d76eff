// The solver's obstacle test: quick accepts and rejects around the game's own LineHitsRect.

#include "game/solver/obstacle_test.h"

#include <algorithm>
#include <cmath>

#include "game/rules.h"

namespace game::solver {

ObstacleTest::ObstacleTest(const game::TVector& p, const game::TVector& s) : p_(p), s_(s) {
  const double x0 = double(p.X) - 2, x1 = double(p.X) + s.X + 2;
  const double y0 = double(p.Y) - 2, y1 = double(p.Y) + s.Y + 2;
  grown_ = {x0, y0, x1, y0, x0, y1, x1, y1};
  in_x0_ = double(p.X) + 2;
  in_x1_ = double(p.X) + s.X - 2;
  in_y0_ = double(p.Y) + 2;
  in_y1_ = double(p.Y) + s.Y - 2;
  small_ = SmallEnough(x0) && SmallEnough(x1) && SmallEnough(y0) && SmallEnough(y1);
}

}  // namespace game::solver
