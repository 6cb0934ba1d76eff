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

// What the search says of levels whose answer is plain, and what it prints is what the rules do.
TEST(ProveTest, SaysWhatItFoundAndItsSolutionsPlay) {
  struct Case {
    const char* name;
    const char* level;
    Proof::Outcome what;
    int commits;  // proven
  };
  const Case cases[] = {
      {"one open move", "start 100 100 1 1\nend 500 500\n", Proof::Outcome::kProven, 1},
      {"nothing to commit", "end 100 100\n", Proof::Outcome::kProven, 0},
      {"the end behind a wall", "start 120 320 1 1\nend 520 320\nobstacle 300 120 40 400\n",
       Proof::Outcome::kProven, 2},
      {"no end", "start 320 320 1 1\n", Proof::Outcome::kNoSolution, 0},
      {"a line that never moves", "start 100 100 0 0\nend 300 300\n", Proof::Outcome::kNoSolution,
       0},
      {"one end for two lines", "start 100 100 1 1\nstart 500 100 1 1\nend 300 300\n",
       Proof::Outcome::kNoSolution, 0},
      {"the first start outside", "start 700 320 1 1\nend 100 100\n",
       Proof::Outcome::kNotApplicable, 0},
      {"too far for exact floats", "start 100 100 1 1\nstart 100 100 30000 1\nend 1 1\n",
       Proof::Outcome::kNotApplicable, 0},
  };
  for (const auto& c : cases) {
    const auto level = Level(c.level);
    const Proof proof = game::solver::Prove(level, {});
    EXPECT_EQ(proof.What, c.what) << c.name << ": " << proof.Why;
    if (proof.What == Proof::Outcome::kProven) {
      EXPECT_EQ(proof.AtLeast, c.commits) << c.name;
      EXPECT_EQ(int(proof.Commits.size()), c.commits) << c.name;
      const auto replay =
          game::solver::Replay(level, game::solver::SolutionFrames(proof.Commits), false);
      EXPECT_TRUE(replay.Completed) << c.name << ": " << replay.Problem;
      EXPECT_EQ(replay.Commits, c.commits) << c.name;
    }
  }
}

// A solution in hand bounds the search; one that does not play is ignored, and a bound or a
// cancel never yields a different count.
TEST(ProveTest, KnownSolutionsBoundsAndCancellingKeepTheAnswer) {
  const auto level = Level(
      "start 80 320 1 1\nend 300 320\nobstacle 260 200 20 240\nobstacle 260 200 260 20\n"
      "obstacle 260 420 260 20\n");
  game::solver::ProveOptions options;
  // Three commits that play, into the box by its back door: no shorter one is left to look for.
  options.Known = {{0, 0}, {580, 200}, {300, 320}};
  options.Threads = 3;  // workers side by side look through one depth's positions
  Proof proof = game::solver::Prove(level, options);
  EXPECT_EQ(proof.What, Proof::Outcome::kProven);
  EXPECT_EQ(proof.AtLeast, 3);
  EXPECT_EQ(proof.Commits, options.Known);

  // Blocked: ignored, and the search finds its own.
  options.Threads = 1;
  const auto wall = Level("start 120 320 1 1\nend 520 320\nobstacle 300 120 40 400\n");
  options.Known = {{520, 320}};
  proof = game::solver::Prove(wall, options);
  EXPECT_EQ(proof.What, Proof::Outcome::kProven);
  EXPECT_EQ(proof.AtLeast, 2);

  options.Known = {{0, 0}, {600, 0}, {600, 320}, {300, 320}};
  options.MaxRows = 2000;
  proof = game::solver::Prove(level, options);
  EXPECT_EQ(proof.What, Proof::Outcome::kBounded);
  EXPECT_EQ(proof.AtLeast, 2);  // no single commit does it, and the rows ran out after that
  EXPECT_EQ(proof.AtMost, 4);
  EXPECT_EQ(proof.Commits, options.Known);
  EXPECT_NE(proof.Why.find("2000 rows swept"), std::string::npos) << proof.Why;

  options = {};
  options.MaxCommits = 2;
  proof = game::solver::Prove(level, options);
  EXPECT_EQ(proof.What, Proof::Outcome::kBounded);
  EXPECT_EQ(proof.AtLeast, 3);
  EXPECT_EQ(proof.AtMost, -1);

  std::atomic<bool> cancel{true};
  options = {};
  options.Cancel = &cancel;
  proof = game::solver::Prove(level, options);
  EXPECT_EQ(proof.What, Proof::Outcome::kCancelled);
}

// Layouts where the grid search misses the minimum: a commit off the grid and off the corners it
// tries, an end reached off its centre, two lines finishing on a slant. The search finds the
// minimum under the fair test and under the game's, and its solutions play through the rules.
TEST(ProveTest, FindsTheMinimumsTheGridSearchMisses) {
  struct Case {
    const char* name;
    const char* level;
    int fair;  // proven fair commits
  };
  const Case cases[] = {
      {"an end reached past a corner",
       "start 356 121 1 1\nend 400 480\nobstacle 382 302 175 48\nobstacle 7 53 82 119\n"
       "obstacle 486 -900 10 1298\nobstacle 18 556 105 200\n",
       1},
      {"an end reached between two walls",
       "start 371 486 1 1\nend 105 225\nobstacle 115 133 173 115\nobstacle 147 414 49 189\n", 1},
      {"two lines, one stop under a bar",
       "start 166 478 1 1\nstart 128 120 1 1\nend 33 296\nend 28 87\n"
       "obstacle 214 -900 17 907\nobstacle 30 168 196 151\n",
       2},
      {"a stride and a follower",
       "start 363 512 1 1\nstart 360 517 2 1\nend 479 385\nend 553 379\n"
       "obstacle 399 469 123 99\nobstacle 217 -900 13 1151\nobstacle 370 -900 15 1081\n",
       2},
  };
  for (const auto& c : cases) {
    const auto level = Level(c.level);
    for (const bool fair : {true, false}) {
      auto grid_options = game::solver::kShippedBounds;
      grid_options.Fair = fair;
      const auto grid = game::solver::Solve(level, grid_options);
      ASSERT_TRUE(grid.Found) << c.name;
      game::solver::ProveOptions options;
      options.Fair = fair;
      options.Known = grid.Commits;
      const Proof proof = game::solver::Prove(level, options);
      ASSERT_EQ(proof.What, Proof::Outcome::kProven) << c.name << ": " << proof.Why;
      if (fair) {
        EXPECT_EQ(proof.AtLeast, c.fair) << c.name;
        EXPECT_LT(proof.AtLeast, int(grid.Commits.size())) << c.name;
      } else {
        EXPECT_LE(proof.AtLeast, c.fair) << c.name;
      }
      const auto replay =
          game::solver::Replay(level, game::solver::SolutionFrames(proof.Commits), false);
      EXPECT_TRUE(replay.Completed) << c.name << ": " << replay.Problem;
      EXPECT_EQ(replay.Commits, proof.AtLeast) << c.name;
    }
  }
}

}  // namespace
