// The solver: it finds the fewest commits on levels whose answer is known, every solution it
// gives plays through the game's rules, and it says so when there is none.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "game/level/level.h"
#include "game/model.h"
#include "game/solver/script.h"
#include "game/solver/solver.h"
#include "game/state.h"
#include "game/storage.h"
#include "platform/scripted_input.h"

namespace {

game::level::LevelData Level(const std::string& text) {
  game::level::Error e;
  auto level = game::level::ParseLevelText(text, "test.txt", &e);
  EXPECT_TRUE(level) << e.Message;
  return level.value_or(game::level::LevelData{});
}

class SolverTest : public ::testing::Test {};

struct KnownPar {
  const char* name;
  const char* level;
  int par;
};
void PrintTo(const KnownPar& c, std::ostream* os) {
  *os << c.name;
}

class SolverFindsPar : public ::testing::TestWithParam<KnownPar> {};

TEST_P(SolverFindsPar, AndItsSolutionPlaysThroughTheRules) {
  const auto level = Level(GetParam().level);
  const auto sol = game::solver::Solve(level, {});
  ASSERT_TRUE(sol.Found) << sol.Why;
  EXPECT_EQ(static_cast<int>(sol.Commits.size()), GetParam().par);
  for (const auto& p : sol.Commits) {
    EXPECT_TRUE(p.X >= 0 && p.X < 640 && p.Y >= 0 && p.Y < 640) << p.X << "," << p.Y;
  }
  const auto played = game::solver::Replay(level, game::solver::SolutionFrames(sol.Commits), false);
  EXPECT_TRUE(played.Completed) << played.Problem;
  EXPECT_EQ(played.Commits, GetParam().par);
  EXPECT_EQ(played.Problem, "");
}

INSTANTIATE_TEST_SUITE_P(
    Levels, SolverFindsPar,
    ::testing::Values(
        KnownPar{"OpenField", "start 100 100 1 1\nend 500 400\n", 1},
        KnownPar{"NoStartsAdvancesAtOnce", "end 500 400\n", 0},
        KnownPar{"WallNeedsTwo", "start 120 320 1 1\nend 520 320\nobstacle 300 120 40 400\n", 2},
        // Walls from floor and ceiling: over the first, under the second, then up.
        KnownPar{"ZigzagNeedsThree",
                 "start 80 560 1 1\nend 560 80\nobstacle 200 160 40 1000\n"
                 "obstacle 400 -1000 40 1480\n",
                 3},
        // Same factor, ends not side by side as the starts are: one at a time.
        KnownPar{"TwinsOneAfterTheOther",
                 "start 100 100 1 1\nstart 100 300 1 1\nend 400 100\nend 300 600\n", 2},
        // Mirrored lines meeting one ring from both sides in a single commit.
        KnownPar{"MirrorMeetsInTheMiddle", "start 200 320 1 1\nstart 440 320 -1 1\nend 320 200\n",
                 1},
        // The frozen line can only finish on its row, at the end's x.
        KnownPar{"FrozenAxis", "start 100 100 1 1\nstart 60 500 1 0\nend 300 500\nend 200 200\n",
                 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SolverTest, SaysWhenEveryReachablePositionFails) {
  // The sideways-only line can never leave its row, where no end lies.
  const auto sol =
      game::solver::Solve(Level("start 100 100 1 1\nstart 100 300 1 0\nend 500 500\n"), {});
  EXPECT_FALSE(sol.Found);
  EXPECT_NE(sol.Why.find("every reachable position"), std::string::npos) << sol.Why;
}

TEST_F(SolverTest, FairSearchCannotLeaveAClosedBox) {
  // Only a vertical slip through the lid gets out; fair search does not take it.
  const auto level = Level(
      "start 320 320 1 1\nend 100 100\nobstacle 250 250 140 20\nobstacle 250 370 140 20\n"
      "obstacle 250 250 20 140\nobstacle 370 250 20 140\n");
  game::solver::SolveOptions fair;
  fair.Fair = true;
  const auto sol = game::solver::Solve(level, fair);
  EXPECT_FALSE(sol.Found);
  EXPECT_NE(sol.Why.find("no solution"), std::string::npos) << sol.Why;
  EXPECT_TRUE(game::solver::Solve(level, {}).Found);
}

TEST_F(SolverTest, LevelWithoutEndsHasNoSolution) {
  const auto sol = game::solver::Solve(Level("start 320 320 1 1\n"), {});
  EXPECT_FALSE(sol.Found);
}

TEST_F(SolverTest, StopsAtTheCommitBound) {
  game::solver::SolveOptions options;
  options.MaxCommits = 1;
  const auto sol = game::solver::Solve(
      Level("start 120 320 1 1\nend 520 320\nobstacle 300 120 40 400\n"), options);
  EXPECT_FALSE(sol.Found);
  EXPECT_NE(sol.Why.find("within 1 commits"), std::string::npos) << sol.Why;
}

TEST_F(SolverTest, StopsAtTheStateBound) {
  game::solver::SolveOptions options;
  options.MaxStates = 10;
  const auto sol = game::solver::Solve(
      Level("start 80 560 1 1\nend 560 80\nobstacle 200 160 40 1000\nobstacle 400 -1000 40 1480\n"),
      options);
  EXPECT_FALSE(sol.Found);
  EXPECT_NE(sol.Why.find("limit"), std::string::npos) << sol.Why;
}

// The game samples a segment once per unit of x, so a straight vertical move slips through a
// wall. The search allows it, as the game does; fair search leaves it out.
TEST_F(SolverTest, VerticalMoveThroughAWallCountsUnlessFair) {
  const auto level = Level("start 320 100 1 1\nend 320 540\nobstacle -1000 300 3000 40\n");
  const auto exact = game::solver::Solve(level, {});
  ASSERT_TRUE(exact.Found) << exact.Why;
  EXPECT_EQ(exact.Commits.size(), 1u);
  const auto played =
      game::solver::Replay(level, game::solver::SolutionFrames(exact.Commits), false);
  EXPECT_TRUE(played.Completed) << played.Problem;
  game::solver::SolveOptions fair;
  fair.Fair = true;
  EXPECT_FALSE(game::solver::Solve(level, fair).Found);
  EXPECT_FALSE(game::solver::OneCommitSolutions(level).empty());
}

TEST_F(SolverTest, OneCommitScanFindsOnlyUnblockedPositions) {
  const auto open = Level("start 100 100 1 1\nend 500 400\n");
  const auto found = game::solver::OneCommitSolutions(open);
  ASSERT_FALSE(found.empty());
  for (const auto& p : found) {
    const double dx = p.X - 500, dy = p.Y - 400;
    EXPECT_LE(dx * dx + dy * dy, 100.0) << p.X << "," << p.Y;
  }
  EXPECT_TRUE(game::solver::OneCommitSolutions(
                  Level("start 120 320 1 1\nend 520 320\nobstacle 300 120 40 400\n"))
                  .empty());
}

TEST_F(SolverTest, ReplayNamesTheClickThatWasBlocked) {
  const auto level = Level("start 120 320 1 1\nend 520 320\nobstacle 300 120 40 400\n");
  std::string error;
  const auto frames = game::solver::ParseScript("move 520 320\nclick\nclick\n", "s.txt", &error);
  ASSERT_TRUE(frames) << error;
  const auto played = game::solver::Replay(level, *frames, false);
  EXPECT_FALSE(played.Completed);
  EXPECT_EQ(played.Commits, 0);
  EXPECT_EQ(played.Problem, "line 2: click ignored, a segment is blocked");
}

// Completing a level makes the rules write the progress file and look for the next level; a
// replay must do that somewhere of its own.
TEST_F(SolverTest, ReplayLeavesTheWorkingDirectoryAlone) {
  namespace fs = std::filesystem;
  const auto old_dir = fs::current_path();
  std::string tmpl = (fs::temp_directory_path() / "skerrilan-cwd-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  fs::current_path(tmpl);
  const auto played = game::solver::Replay(Level("start 100 100 1 1\nend 500 400\n"),
                                           game::solver::SolutionFrames({{500, 400}}), false);
  const auto after = fs::current_path();
  const bool empty = fs::is_empty(tmpl);
  fs::current_path(old_dir);
  fs::remove_all(tmpl);
  EXPECT_TRUE(played.Completed) << played.Problem;
  EXPECT_EQ(after, fs::path(tmpl));
  EXPECT_TRUE(empty);
}

// A replay inside a program with storage and input of its own (the game in a browser, a test)
// saves nothing there and moves no pointer: its progress and its look for the next level stay
// in the replay's own storage.
TEST_F(SolverTest, ReplayLeavesTheCallersStorageAndInputAlone) {
  game::MemoryStorage callers;
  callers.SaveProgress(5);
  callers.PutLevel(2, "");
  platform::ScriptedInput input;
  game::GameContext context;
  context.StorageSource = &callers;
  context.InputSource = &input;
  const auto played = game::solver::Replay(Level("start 100 100 1 1\nend 500 400\n"),
                                           game::solver::SolutionFrames({{500, 400}}), false);
  EXPECT_TRUE(played.Completed) << played.Problem;
  EXPECT_EQ(context.BrokenLevel, 0) << "the caller's level 2 was read";
  EXPECT_EQ(callers.Progress(), 5);
  EXPECT_EQ(context.StorageSource, &callers);
  EXPECT_EQ(context.InputSource, &input);
  EXPECT_TRUE(input.Calls().empty());
}

TEST(Script, ParsesMovesAndClicksAndNamesBadLines) {
  std::string error;
  const auto frames =
      game::solver::ParseScript("# par 1\nmove 10 -20\n\nclick  # go\n", "s.txt", &error);
  ASSERT_TRUE(frames) << error;
  ASSERT_EQ(frames->size(), 2u);
  EXPECT_EQ((*frames)[0], (game::solver::Frame{game::solver::Frame::Kind::kMove, 10, -20, 0}));
  EXPECT_EQ((*frames)[1].What, game::solver::Frame::Kind::kClick);
  EXPECT_EQ((*frames)[1].Line, 4);

  for (const auto& [text, message] : std::vector<std::pair<std::string, std::string>>{
           {"click\njump 1 2\n", "s.txt:2: unknown frame 'jump'"},
           {"move 1\n", "s.txt:1: move takes 2 numbers"},
           {"move 1 y\n", "s.txt:1: move needs whole-number"},
           {"click 3\n", "s.txt:1: click takes no arguments"}}) {
    EXPECT_FALSE(game::solver::ParseScript(text, "s.txt", &error)) << text;
    EXPECT_EQ(error.rfind(message, 0), 0u) << error;
  }
}

}  // namespace
