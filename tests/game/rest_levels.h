#pragma once

// Small levels whose shortest finish from the middle of play commits at places that only lines
// finished by then give a reason to, and the state a solution's first commits leave.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/level/level.h"
#include "game/solver/solver.h"
#include "game/state.h"

namespace game_test {

// The first commit puts the second line on its end; the second commit then goes straight up
// through the wall in that line's column (par 2, with the game's own obstacle test).
inline constexpr const char* kStraightUpAfterTheOther =
    "start 511 361 1 1\nstart 199 48 -1 -1\nend 48 308\nend 358 156\n"
    "obstacle 225 241 61 132\nobstacle 221 213 314 21\n";

// The first commit finishes the first line; the fifth goes up the column in which that line would
// have met another end (fair par 6).
inline constexpr const char* kThreeLinesFairColumn =
    "start 326 194 1 1\nstart 53 478 -1 1\nstart 544 512 3 1\n"
    "end 532 54\nend 187 316\nend 346 383\n"
    "obstacle 87 407 25 393\nobstacle 438 204 26 275\nobstacle 117 459 285 30\n";

inline game::level::Level RestLevel(const char* text) {
  game::level::Error e;
  auto level = game::level::ParseLevelText(text, "rest.txt", &e);
  EXPECT_TRUE(level) << e.Message;
  return level.value_or(game::level::Level{});
}

// The state at the commit point after the first `made` of the commits, played through the rules
// from the level's start.
inline game::GameState AfterCommits(const game::level::Level& level,
                                    const std::vector<game::solver::Point>& commits, int made) {
  auto frames = game::solver::SolutionFrames(
      std::vector<game::solver::Point>(commits.begin(), commits.begin() + made));
  frames.pop_back();  // the click that would leave the level
  const auto played = game::solver::Replay(level, frames, true);
  EXPECT_EQ(played.Commits, made) << played.Problem;
  return played.State;
}

}  // namespace game_test
