#pragma once

// The game's obstacle test for one rectangle, answered by quick geometry wherever that is certain
// and by LineHitsRect itself near the rectangle's edges: the answer is always LineHitsRect's.

#include <algorithm>
#include <array>
#include <cmath>

#include "game/model.h"
#include "game/rules.h"

namespace game::solver {

// Below 2^20 the products of the tests below lose far less than a pixel.
inline bool SmallEnough(double v) {
  return std::fabs(v) < 1048576.0;
}

// Narrows [*t0, *t1] to the part of segment a-b (0 at a, 1 at b) inside the closed box
// [x0, x1] x [y0, y1]; false when no part is left.
inline bool ClipToBox(const game::TVector& a, const game::TVector& b, double x0, double x1,
                      double y0, double y1, double* t0, double* t1) {
  const double dx = double(b.X) - a.X, dy = double(b.Y) - a.Y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.X - x0, x1 - a.X, a.Y - y0, y1 - a.Y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      *t0 = std::max(*t0, t);
    } else {
      *t1 = std::min(*t1, t);
    }
    if (*t0 > *t1) return false;
  }
  return true;
}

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

// Defined here: the solver asks them for every move it weighs.

inline bool ObstacleTest::BoxMayHit(const game::TVector& a, const game::TVector& b) const {
  const double minx = std::min(a.X, b.X) - 2, maxx = std::max(a.X, b.X) + 2;
  const double miny = std::min(a.Y, b.Y) - 2, maxy = std::max(a.Y, b.Y) + 2;
  if (maxx <= p_.X || minx >= double(p_.X) + s_.X) return false;
  if (maxy <= p_.Y || miny >= double(p_.Y) + s_.Y) return false;
  return true;
}

// The game samples the segment at x = left end + i for every whole i up to its right end, each
// sample truncated to whole pixels, so every sample lies less than a pixel (and the tenth added
// to a vertical segment) from a point of the segment. Hence: a segment that misses the rectangle
// grown by 2 has no sample inside; one that runs through the rectangle shrunk by 2 for at least a
// pixel of x has a sample there, which stays inside after truncation.
inline bool ObstacleTest::Hits(const game::TVector& a, const game::TVector& b) const {
  if (!(s_.X > 0) || !(s_.Y > 0)) return false;
  if (!BoxMayHit(a, b)) return false;
  if (small_ && SmallEnough(a.X) && SmallEnough(a.Y) && SmallEnough(b.X) && SmallEnough(b.Y)) {
    const double dx = double(b.X) - a.X, dy = double(b.Y) - a.Y;
    int above = 0, below = 0;
    for (int i = 0; i < 8; i += 2) {
      const double side = dx * (grown_[i + 1] - a.Y) - dy * (grown_[i] - a.X);
      above += side > 0;
      below += side < 0;
    }
    if (above == 4 || below == 4) return false;
    if (in_x1_ > in_x0_ && in_y1_ > in_y0_ && std::fabs(dx) >= 2) {
      double t0 = 0, t1 = 1;
      const bool meets = ClipToBox(a, b, in_x0_, in_x1_, in_y0_, in_y1_, &t0, &t1);
      if (meets && (t1 - t0) * std::fabs(dx) >= 1.01) return true;
    }
  }
  return game::LineHitsRect(a, b, p_, s_) == 1;
}

// Whether segment a-b passes through the inner area of the rectangle at p with size s (one pixel
// in from its border, where the game's whole-pixel samples count as inside). The game samples a
// segment once per unit of x, so a steep or vertical one can slip through a wall; a fair move
// never does.
inline bool CrossesInside(const game::TVector& a, const game::TVector& b, const game::TVector& p,
                          const game::TVector& s) {
  const double x0 = p.X + 1.0, x1 = double(p.X) + s.X - 1.0;
  const double y0 = p.Y + 1.0, y1 = double(p.Y) + s.Y - 1.0;
  if (x1 < x0 || y1 < y0) return false;
  double t0 = 0, t1 = 1;
  return ClipToBox(a, b, x0, x1, y0, y1, &t0, &t1);
}

// Whether a move along a-b is blocked by the rectangle: the game's obstacle test finds it inside,
// or, when fair, the segment crosses the rectangle between the game's samples.
inline bool MoveHits(const ObstacleTest& test, const game::TVector& a, const game::TVector& b,
                     const game::TVector& p, const game::TVector& s, bool fair) {
  if (!(s.X > 0) || !(s.Y > 0)) return false;
  return test.Hits(a, b) || (fair && test.BoxMayHit(a, b) && CrossesInside(a, b, p, s));
}

}  // namespace game::solver
