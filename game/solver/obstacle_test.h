#pragma once

// The game's obstacle test for one rectangle, answered by quick geometry wherever that is certain
// and by LineHitsRect itself near the rectangle's edges: the answer is always LineHitsRect's.

#include <array>

#include "game/model.h"

namespace game::solver {

// Narrows [*t0, *t1] to the part of segment a-b (0 at a, 1 at b) inside the closed box
// [x0, x1] x [y0, y1]; false when no part is left.
bool ClipToBox(const game::TVector& a, const game::TVector& b, double x0, double x1, double y0,
               double y1, double* t0, double* t1);

class ObstacleTest {
 public:
  ObstacleTest(const game::TVector& p, const game::TVector& s);

  // LineHitsRect(a, b, p, s) == 1.
  bool Hits(const game::TVector& a, const game::TVector& b) const;
  // Whether a-b can have a sample inside at all: every sample lies within a pixel of the
  // segment's box. False only where LineHitsRect finds none.
  bool BoxMayHit(const game::TVector& a, const game::TVector& b) const;

 private:
  game::TVector p_, s_;
  std::array<double, 8> grown_;  // the rectangle grown by 2 on every side, corner by corner
  double in_x0_, in_x1_, in_y0_, in_y1_;  // and shrunk by 2
  bool small_;  // all of it where the quick tests' arithmetic is exact to far below a pixel
};

}  // namespace game::solver
