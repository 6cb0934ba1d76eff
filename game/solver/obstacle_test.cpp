// The solver's obstacle test: quick accepts and rejects around the game's own LineHitsRect.

#include "game/solver/obstacle_test.h"

#include <algorithm>
#include <cmath>

#include "game/rules.h"

namespace game::solver {

namespace {

// Below 2^20 the products of the tests below lose far less than a pixel.
bool Small(double v) {
  return std::fabs(v) < 1048576.0;
}

}  // namespace

bool ClipToBox(const game::TVector& a, const game::TVector& b, double x0, double x1, double y0,
               double y1, double* t0, double* t1) {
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

ObstacleTest::ObstacleTest(const game::TVector& p, const game::TVector& s) : p_(p), s_(s) {
  const double x0 = double(p.X) - 2, x1 = double(p.X) + s.X + 2;
  const double y0 = double(p.Y) - 2, y1 = double(p.Y) + s.Y + 2;
  grown_ = {x0, y0, x1, y0, x0, y1, x1, y1};
  in_x0_ = double(p.X) + 2;
  in_x1_ = double(p.X) + s.X - 2;
  in_y0_ = double(p.Y) + 2;
  in_y1_ = double(p.Y) + s.Y - 2;
  small_ = Small(x0) && Small(x1) && Small(y0) && Small(y1);
}

bool ObstacleTest::BoxMayHit(const game::TVector& a, const game::TVector& b) const {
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
bool ObstacleTest::Hits(const game::TVector& a, const game::TVector& b) const {
  if (!(s_.X > 0) || !(s_.Y > 0)) return false;
  if (!BoxMayHit(a, b)) return false;
  if (small_ && Small(a.X) && Small(a.Y) && Small(b.X) && Small(b.Y)) {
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

}  // namespace game::solver
