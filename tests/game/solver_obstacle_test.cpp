// The solver's obstacle test: its quick accepts and rejects give LineHitsRect's answer on every
// segment, near the edges, on steep and vertical moves, on tiny walls and far from the window.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "game/model.h"
#include "game/rules.h"
#include "game/solver/obstacle_test.h"
#include "reference_walk.h"

namespace {

using game::TVector;

std::string Describe(const TVector& a, const TVector& b, const TVector& p, const TVector& s) {
  std::ostringstream out;
  out.precision(9);
  out << "(" << a.X << ", " << a.Y << ") - (" << b.X << ", " << b.Y << ") against (" << p.X << ", "
      << p.Y << ") size (" << s.X << ", " << s.Y << ")";
  return out.str();
}

void ExpectAgrees(const TVector& a, const TVector& b, const TVector& p, const TVector& s) {
  const game::solver::ObstacleTest test(p, s);
  const bool game_says = game::LineHitsRect(a, b, p, s) == 1;
  EXPECT_EQ(test.Hits(a, b), game_says) << Describe(a, b, p, s);
  if (game_says) {
    EXPECT_TRUE(test.BoxMayHit(a, b)) << Describe(a, b, p, s);
  }
}

struct Case {
  const char* name;
  TVector a, b, p, s;
};

TEST(SolverObstacleTest, AgreesWithTheGameOnHandPickedSegments) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const std::vector<Case> cases = {
      {"straight through", {0, 50}, {200, 50}, {90, 0}, {20, 100}},
      {"vertical slips through a floor", {50, 0}, {50, 200}, {0, 90}, {100, 20}},
      {"vertical ends inside", {50, 0}, {50, 95}, {0, 90}, {100, 20}},
      {"steep slips through a thin wall", {10, 0}, {11, 300}, {0, 100}, {100, 3}},
      {"steep through a thick wall", {10, 0}, {14, 300}, {0, 100}, {100, 40}},
      {"grazes the top edge", {0, 100}, {300, 100}, {50, 100}, {100, 50}},
      {"one pixel inside the top edge", {0, 101}, {300, 101}, {50, 100}, {100, 50}},
      {"grazes the left edge", {50, 0}, {50.5f, 300}, {50, 100}, {100, 50}},
      {"just past the corner", {0, 0}, {51, 99}, {50, 100}, {100, 50}},
      {"clips the corner", {0, 0}, {200, 220}, {50, 100}, {100, 50}},
      {"two pixels wide", {0, 10}, {100, 10}, {40, 0}, {2, 20}},
      {"one pixel wide", {0, 10}, {100, 10}, {40, 0}, {1, 20}},
      {"shorter than a pixel", {40.2f, 10.1f}, {40.7f, 10.6f}, {39, 9}, {3, 3}},
      {"a point inside", {45, 45}, {45, 45}, {40, 40}, {10, 10}},
      {"right to left", {300, 60}, {0, 40}, {100, 0}, {50, 100}},
      {"negative coordinates", {-300, -50}, {-10, -60}, {-200, -100}, {40, 80}},
      {"empty rectangle", {0, 5}, {100, 5}, {10, 0}, {0, 10}},
      {"negative size", {0, 5}, {100, 5}, {10, 0}, {-20, 10}},
      {"walls far out of the window", {-3000, 1000}, {4000, -2000}, {-1000, -1000}, {40, 3000}},
      {"beyond the quick tests' range", {-3e6f, 10}, {3e6f, 12}, {1e6f, 0}, {4e6f, 40}},
      {"huge free end", {0, 0}, {1e30f, 1e20f}, {100, 0}, {40, 1e12f}},
      {"infinite end", {0, 0}, {kInf, 5}, {100, 0}, {40, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectAgrees(c.a, c.b, c.p, c.s);
  }
}

// Rectangles and segments on whole, half and odd coordinates, checked against the game's test and
// against the sampling walked one pixel at a time.
TEST(SolverObstacleTest, AgreesWithTheGameOnManySegments) {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&]() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state >> 33);
  };
  auto coord = [&](int lo, int span) {
    const float whole = float(lo + int(next() % std::uint32_t(span)));
    switch (next() % 4) {
      case 0:
        return whole;
      case 1:
        return whole + 0.5f;
      case 2:
        return whole + float(next() % 1000) / 1000.0f;
      default:
        return whole - 0.1f;
    }
  };
  int hits = 0, misses = 0;
  for (int i = 0; i < 200000; ++i) {
    // Levels' walls lie on whole pixels; fractional ones show the margins are wide enough.
    const TVector p = i % 2 == 0
                          ? TVector{float(int(next() % 400) - 100), float(int(next() % 400) - 100)}
                          : TVector{coord(-100, 400), coord(-100, 400)};
    const TVector s{float(1 + next() % (i % 3 == 0 ? 6 : 200)),
                    float(1 + next() % (i % 5 == 0 ? 6 : 200))};
    // Ends near the rectangle's edges, and steep moves, are where the quick tests could go wrong.
    TVector a{coord(int(p.X) - 60, int(s.X) + 120), coord(int(p.Y) - 60, int(s.Y) + 120)};
    TVector b{coord(int(p.X) - 60, int(s.X) + 120), coord(int(p.Y) - 60, int(s.Y) + 120)};
    if (i % 7 == 0) b.X = a.X + float(int(next() % 5) - 2);
    const game::solver::ObstacleTest test(p, s);
    const bool quick = test.Hits(a, b);
    const int game_says = game::LineHitsRect(a, b, p, s);
    ASSERT_EQ(quick, game_says == 1) << Describe(a, b, p, s);
    ASSERT_EQ(game_says, game_test::ReferenceHits(a, b, p, s)) << Describe(a, b, p, s);
    if (game_says == 1) {
      ASSERT_TRUE(test.BoxMayHit(a, b)) << Describe(a, b, p, s);
    }
    (quick ? hits : misses)++;
  }
  // Both answers are common, so neither quick path goes untested.
  EXPECT_GT(hits, 20000);
  EXPECT_GT(misses, 20000);
}

}  // namespace
