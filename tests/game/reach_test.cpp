// The lines that can never reach an end, proven without a search: what the editor gives as the
// reason a level has no solution. Every line named is one the solver finds no solution for too.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/level/level.h"
#include "game/solver/reach.h"
#include "game/solver/solver.h"
#include "tests/game/rest_levels.h"

namespace {

TEST(LinesReachingNoEnd, NamesPinnedLinesOutOfReachAndNoOther) {
  const struct {
    const char* name;
    const char* level;
    // The numbers are compared in the order LinesReachingNoEnd returns them.
    std::vector<int> lines;  // those named
    // This is checked only when non-empty, and only against the first entry named.
    const char* why;         // of the first named
  } cases[] = {
      {"no line", "end 100 100\n", {}, ""},
      {"no end", "start 100 100 1 1\n", {0}, "the level has no end"},
      {"both factors nonzero, however far", "start 100 100 7 -3\nend 9000 -9000\n", {}, ""},
      {"pinned on its end's reach", "start 100 100 0 0\nend 110 100\n", {}, ""},
      {"pinned a pixel beyond",
       "start 100 100 0 0\nend 111 100\n",
       {1},
       "it never moves (factors 0, 0), and no end is within 10 px of its start"},
      {"pinned, diagonally within", "start 100 100 0 0\nend 107 107\n", {}, ""},
      {"pinned, diagonally beyond", "start 100 100 0 0\nend 108 107\n", {1}, ""},
      {"up and down, the end in its column", "start 100 100 0 2\nend 110 600\n", {}, ""},
      {"up and down, the end beside it",
       "start 100 100 0 2\nend 111 600\n",
       {1},
       "it moves only up and down (factor 0 across), and no end is within 10 px of its column, "
       "x 100"},
      {"across, the end off its row",
       "start 100 300 3 0\nend 600 289\n",
       {1},
       "it moves only across (factor 0 up and down), and no end is within 10 px of its row, "
       "y 300"},
      {"across, one of two ends on its row",
       "start 100 300 3 0\nend 600 100\nend 50 295\n",
       {},
       ""},
      {"the second of three lines",
       "start 100 100 1 1\nstart 100 300 1 0\nstart 200 200 -1 1\n"
       "end 500 500\nend 400 400\nend 300 320\n",
       {2},
       ""},
      {"two of them", "start 100 100 0 1\nstart 100 300 1 0\nend 500 500\n", {1, 2}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const game::level::Level level = game_test::RestLevel(c.level);
    const auto named = game::solver::LinesReachingNoEnd(level);
    std::vector<int> lines;
    for (const auto& n : named) lines.push_back(n.Line);
    EXPECT_EQ(lines, c.lines);
    // A level with nothing named need not be unsolvable, so the solver is not run for it.
    if (named.empty()) continue;
    if (*c.why) {
      EXPECT_EQ(named[0].Why, c.why);
    }
    // Any level with a line named must leave Solve, given an empty second argument, without a
    // solution.
    EXPECT_FALSE(game::solver::Solve(level, {}).Found);
  }
}

}  // namespace
