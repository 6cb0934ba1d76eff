// The exhaustive search: its reachable sets are exactly the solver's move test, it finds
// minimums the grid search misses, and what it proves plays through the rules.

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "game/level/level.h"
#include "game/model.h"
#include "game/solver/obstacle_test.h"
#include "game/solver/prove.h"
#include "game/solver/solver.h"
#include "tests/game/shipped_levels.h"

namespace {

using game::solver::Point;
using game::solver::Proof;

game::level::Level Level(const std::string& text) {
  game::level::Error e;
  auto level = game::level::ParseLevelText(text, "test.txt", &e);
  EXPECT_TRUE(level) << e.Message;
  return level.value_or(game::level::Level{});
}

game::level::Level Shipped(int n) {
  game::level::Refusal why;
  auto level = game::level::DecodeLevel(game_test::ShippedLevel(n), &why);
  EXPECT_TRUE(level) << why.Text;
  return level.value_or(game::level::Level{});
}

bool Bit(const game::solver::WindowBits& bits, int x, int y) {
  return bits[std::size_t(y * game::solver::kRowWords + x / 64)] >> (x % 64) & 1;
}

// The move from `from` to `to` as the solver tests it, line by line and wall by wall, from the
// level's start.
bool Allowed(const game::level::Level& level, Point from, Point to, std::uint32_t active,
             bool fair) {
  const auto& s0 = level.Starts[0];
  for (std::size_t l = 0; l < level.Starts.size(); ++l) {
    if (!(active >> l & 1)) continue;
    const auto& s = level.Starts[l];
    auto at = [&](Point p) {
      return game::TVector{float(s.X + double(s.FX) * (p.X - s0.X)),
                           float(s.Y + double(s.FY) * (p.Y - s0.Y))};
    };
    const game::TVector a = at(from), b = at(to);
    for (const auto& o : level.Obstacles) {
      const game::TVector p{float(o.X), float(o.Y)}, size{float(o.W), float(o.H)};
      if (game::solver::MoveHits(game::solver::ObstacleTest(p, size), a, b, p, size, fair)) {
        return false;
      }
    }
  }
  return true;
}

TEST(ProveTest, ReachableSetsAreTheMoveTestOnEveryPixel) {
  // Small layouts with walls thin, wide, at the window's edge and far out of it, for lines with
  // zero, negative and large factors, and two shipped levels from random positions.
  struct Case {
    const char* name;
    game::level::Level level;
    std::vector<Point> from;
  };
  std::vector<Case> cases = {
      {"box",
       Level("start 80 320 1 1\nend 300 320\nobstacle 260 200 20 240\n"
             "obstacle 260 200 260 20\nobstacle 260 420 260 20\n"),
       {{80, 320}, {300, 100}, {259, 199}, {600, 320}}},
      {"factors",
       Level("start 300 300 1 1\nstart 100 500 -2 1\nstart 320 320 0 1\n"
             "start 200 200 3 0\nend 10 10\nobstacle 150 -900 16 1200\n"
             "obstacle 400 100 200 3\nobstacle 0 0 640 1\n"),
       {{300, 300}, {0, 0}, {639, 639}, {151, 20}}},
  };
  std::mt19937 random(7);
  for (const int n : {25, 30}) {
    Case c{n == 25 ? "level 25" : "level 30", Shipped(n), {}};
    for (int i = 0; i < 3; ++i) {
      c.from.push_back({int(random() % 640), int(random() % 640)});
    }
    cases.push_back(std::move(c));
  }
  for (const auto& c : cases) {
    const std::uint32_t all = (1u << c.level.Starts.size()) - 1;
    for (const bool fair : {true, false}) {
      for (const Point from : c.from) {
        const auto bits = game::solver::ReachableFrom(c.level, from, all, fair);
        ASSERT_EQ(bits.size(), std::size_t(game::solver::kWindowWords)) << c.name;
        int wrong = 0;
        for (int y = 0; y < game::solver::kWindow && wrong < 5; ++y) {
          for (int x = 0; x < game::solver::kWindow && wrong < 5; ++x) {
            const bool want = Allowed(c.level, from, {x, y}, all, fair);
            if (Bit(bits, x, y) != want) {
              ADD_FAILURE() << c.name << (fair ? " fair" : " game's test") << " from (" << from.X
                            << ", " << from.Y << ") to (" << x << ", " << y
                            << "): the move test says " << (want ? "open" : "blocked");
              ++wrong;
            }
          }
        }
      }
    }
  }
}

}  // namespace
