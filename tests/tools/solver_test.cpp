// The solver: it finds the fewest commits on levels whose answer is known, every solution it
// gives plays through the game's rules, and it says so when there is none.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "game/history.h"
#include "game/level/level.h"
#include "game/model.h"
#include "game/solver/script.h"
#include "game/solver/solver.h"
#include "game/state.h"
#include "game/storage.h"
#include "platform/scripted_input.h"
#include "tests/game/crowded_level.h"
#include "tests/game/rest_levels.h"

namespace {

game::level::Level Level(const std::string& text) {
  game::level::Error e;
  auto level = game::level::ParseLevelText(text, "test.txt", &e);
  EXPECT_TRUE(level) << e.Message;
  return level.value_or(game::level::Level{});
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

  // Solving both at once shares the work and gives the same answers.
  game::solver::SolveOptions fair;
  fair.Fair = true;
  const auto both = game::solver::SolveBoth(level, {});
  EXPECT_EQ(both.Exact.Commits, sol.Commits);
  EXPECT_EQ(both.Exact.States, sol.States);
  const auto fair_alone = game::solver::Solve(level, fair);
  EXPECT_EQ(both.Fair.Found, fair_alone.Found);
  EXPECT_EQ(both.Fair.Commits, fair_alone.Commits);
  EXPECT_EQ(both.Fair.States, fair_alone.States);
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

struct RestCase {
  const char* name;
  const char* level;
  bool fair;
  int par;
};
void PrintTo(const RestCase& c, std::ostream* os) {
  *os << c.name;
}

class RestFromTheMiddle : public ::testing::TestWithParam<RestCase> {};

// After each commit of a shortest solution, the solve from there takes the commits left: from the
// commit point, from it as the undo history hands it to the hint (without its committed
// segments), and once the pointer wandered off without a click.
TEST_P(RestFromTheMiddle, TakesTheCommitsLeftOfThePar) {
  const RestCase& c = GetParam();
  const auto level = game_test::RestLevel(c.level);
  game::solver::SolveOptions options = game::solver::kShippedBounds;
  options.Fair = c.fair;
  const auto whole = game::solver::Solve(level, options);
  ASSERT_TRUE(whole.Found) << whole.Why;
  ASSERT_EQ(int(whole.Commits.size()), c.par);
  for (int made = 1; made < c.par; ++made) {
    const game::GameState at = game_test::AfterCommits(level, whole.Commits, made);
    game::History history;
    history.Start(at);
    const auto wandered =
        game::solver::Replay(at, {{game::solver::Frame::Kind::kMove, 5, 630}}, true);
    const std::pair<const char*, game::GameState> from[] = {
        {"at the commit point", at},
        {"as the history keeps it", history.PlanFrom()},
        {"wandered off", wandered.State}};
    for (const auto& [how, state] : from) {
      SCOPED_TRACE("after " + std::to_string(made) + " commits, " + how);
      const auto rest = game::solver::Solve(state, options);
      ASSERT_TRUE(rest.Found) << rest.Why;
      EXPECT_EQ(int(rest.Commits.size()), c.par - made);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, RestFromTheMiddle,
                         ::testing::Values(RestCase{"StraightUpAfterTheOther",
                                                    game_test::kStraightUpAfterTheOther, false, 2},
                                           RestCase{"ThreeLinesFairColumn",
                                                    game_test::kThreeLinesFairColumn, true, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SolverTest, SaysWhenEveryReachablePositionFails) {
  // The sideways-only line can never leave its row, where no end lies.
  const auto sol =
      game::solver::Solve(Level("start 100 100 1 1\nstart 100 300 1 0\nend 500 500\n"), {});
  EXPECT_FALSE(sol.Found);
  EXPECT_NE(sol.Why.find("every reachable position"), std::string::npos) << sol.Why;
  EXPECT_TRUE(sol.Exhausted);
  EXPECT_FALSE(sol.Bounded);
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
  EXPECT_NE(sol.Why.find("within 1 commit ("), std::string::npos) << sol.Why;
  EXPECT_FALSE(sol.Exhausted) << "a deeper search may find one";
}

TEST_F(SolverTest, StopsAtTheStateBound) {
  game::solver::SolveOptions options;
  options.MaxStates = 10;
  const auto sol = game::solver::Solve(
      Level("start 80 560 1 1\nend 560 80\nobstacle 200 160 40 1000\nobstacle 400 -1000 40 1480\n"),
      options);
  EXPECT_FALSE(sol.Found);
  EXPECT_NE(sol.Why.find("limit"), std::string::npos) << sol.Why;
  EXPECT_TRUE(sol.Bounded);
}

game::level::Level Crowded(int walls) {
  return Level(game_test::CrowdedLevelText(walls));
}

constexpr const char* kMayStillBeSolvable = ": the level may still be solvable";

// Every solve ends at its bounds, counted in states, segment tests and memory, with one line
// that names the bound; the defaults keep the largest levels a player can make to a short wait.
TEST_F(SolverTest, CrowdedLevelsEndAtABoundWithTheirMessage) {
  for (const int walls : {200, 900}) {
    SCOPED_TRACE(std::to_string(walls) + " walls");
    const game::solver::SolveOptions defaults;
    const auto sol = game::solver::Solve(Crowded(walls), defaults);
    ASSERT_FALSE(sol.Found);
    EXPECT_TRUE(sol.Bounded);
    EXPECT_EQ(sol.Why.rfind("no proof within the limit of ", 0), 0u) << sol.Why;
    EXPECT_NE(sol.Why.find(kMayStillBeSolvable), std::string::npos) << sol.Why;
    EXPECT_LE(sol.SegmentTests, defaults.MaxSegmentTests);
    EXPECT_LE(sol.PeakBytes, defaults.MaxBytes);
    EXPECT_LE(sol.States, defaults.MaxStates + sol.Candidates);
  }
}

struct BoundCase {
  const char* name;
  game::solver::SolveOptions options;
  const char* why;
};

TEST_F(SolverTest, EachBoundStopsTheSolveAndIsNamed) {
  const auto level = Crowded(200);
  const std::vector<BoundCase> cases = {
      {"states", {.MaxStates = 50}, "no proof within the limit of 50 states"},
      {"tests", {.MaxSegmentTests = 300000}, "no proof within the limit of 300000 segment tests"},
      {"memory", {.MaxBytes = 1 << 20}, "no proof within the limit of 1 MB"},
      {"memory in bytes", {.MaxBytes = 100000}, "no proof within the limit of 100000 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto sol = game::solver::Solve(level, c.options);
    EXPECT_FALSE(sol.Found);
    EXPECT_TRUE(sol.Bounded);
    EXPECT_EQ(sol.Why, std::string(c.why) + kMayStillBeSolvable);
    EXPECT_LE(sol.States, c.options.MaxStates + sol.Candidates);
    EXPECT_LE(sol.SegmentTests, c.options.MaxSegmentTests);
    EXPECT_LE(sol.PeakBytes, c.options.MaxBytes);
  }
}

// Two solves that must agree on all they find and count.
void ExpectSameSolution(const game::solver::Solution& a, const game::solver::Solution& b) {
  EXPECT_EQ(a.Found, b.Found);
  EXPECT_EQ(a.Bounded, b.Bounded);
  EXPECT_EQ(a.Exhausted, b.Exhausted);
  EXPECT_EQ(a.Why, b.Why);
  EXPECT_EQ(a.Commits, b.Commits);
  EXPECT_EQ(a.States, b.States);
  EXPECT_EQ(a.Candidates, b.Candidates);
  EXPECT_EQ(a.SegmentTests, b.SegmentTests);
  EXPECT_EQ(a.PeakBytes, b.PeakBytes);
}

// A bound reached while the candidate positions are worked out stops the fair solve that follows
// on the same solver as it stopped the exact one, rather than searching what was never made.
TEST_F(SolverTest, BoundReachedBeforeTheSearchStopsBothSolves) {
  const auto both = game::solver::SolveBoth(Crowded(200), {.MaxSegmentTests = 300000});
  for (const auto* sol : {&both.Exact, &both.Fair}) {
    EXPECT_FALSE(sol->Found);
    EXPECT_TRUE(sol->Bounded);
    EXPECT_FALSE(sol->Cancelled);
    EXPECT_EQ(sol->Why, "no proof within the limit of 300000 segment tests" +
                            std::string(kMayStillBeSolvable));
  }
}

// Every way into the solver stops at once on a flag set before it starts, also on a level it
// would solve in a moment: a cancelled solve gives no answer rather than a different one.
TEST(Cancel, FlagSetBeforehandStopsEverySolve) {
  std::atomic<bool> cancel{true};
  const game::solver::SolveOptions options{.Cancel = &cancel};
  const auto check = [](const game::solver::Solution& sol) {
    EXPECT_FALSE(sol.Found);
    EXPECT_TRUE(sol.Cancelled);
    EXPECT_TRUE(sol.Bounded);
    EXPECT_TRUE(sol.Commits.empty());
    EXPECT_EQ(sol.Why, "cancelled before the search ended");
  };
  for (const char* text : {"start 120 320 1 1\nend 520 320\nobstacle 300 120 40 400\n",
                           "start 100 100 1 1\nend 500 400\n"}) {
    SCOPED_TRACE(text);
    const auto level = Level(text);
    check(game::solver::Solve(level, options));
    game::GameState state;
    ASSERT_TRUE(game::solver::InstallLevel(state, level));
    check(game::solver::Solve(state, options));
    const auto both = game::solver::SolveBoth(level, options);
    check(both.Exact);
    check(both.Fair);
    game::solver::MoveMemo memo;
    game::solver::Solver with_memo(level, options, &memo);
    check(with_memo.Solve(true));
    const auto d = game::solver::Difficulty(level, options);
    EXPECT_FALSE(d.Found);
    EXPECT_TRUE(d.Cancelled);
    EXPECT_TRUE(d.Bounded);
  }
}

// The count of shortest solutions, run after its par was found, stops on the flag too.
TEST(Cancel, StopsTheCountAfterThePar) {
  const auto level = Level("start 120 320 1 1\nend 520 320\nobstacle 300 120 40 400\n");
  std::atomic<bool> cancel{false};
  game::solver::Solver solver(level, {.Cancel = &cancel});
  ASSERT_TRUE(solver.Solve(false).Found);
  cancel = true;
  const auto d = solver.Difficulty(false);
  EXPECT_FALSE(d.Found);
  EXPECT_TRUE(d.Cancelled);
  EXPECT_EQ(d.Why, "cancelled before the search ended");
}

// Sixteen-line levels that would keep the solver busy far longer than any test waits, stopped
// from another thread while they run: one spends its work on tests of moves against walls, the
// other, with no walls, only on states. Should the flag go unread, the test's own time limit
// ends it.
TEST(Cancel, StopsALongSolveOnAnotherThread) {
  std::atomic<bool> cancel{false};
  const game::solver::SolveOptions options{.MaxStates = std::int64_t{1} << 40,
                                           .MaxSegmentTests = std::int64_t{1} << 50,
                                           .MaxBytes = std::int64_t{2} << 30,
                                           .Cancel = &cancel};
  for (const auto& [walls, fair] : {std::pair{200, false}, {200, true}, {0, false}}) {
    SCOPED_TRACE(std::to_string(walls) + (fair ? " walls, fair" : " walls, exact"));
    const auto level = Crowded(walls);
    cancel = false;
    game::solver::Solution sol;
    std::thread solving([&] { sol = game::solver::Solver(level, options).Solve(fair); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cancel = true;
    solving.join();
    EXPECT_FALSE(sol.Found);
    EXPECT_TRUE(sol.Cancelled) << sol.Why;
    EXPECT_GT(sol.SegmentTests, 0);
  }
}

// A flag that is never set changes nothing a solve finds or counts, from a found par to each
// bound, with and without a memo.
TEST(Cancel, FlagNeverSetChangesNoResult) {
  struct Case {
    const char* name;
    game::level::Level level;
    game::solver::SolveOptions options;
  };
  const std::vector<Case> cases = {
      {"zigzag",
       Level("start 80 560 1 1\nend 560 80\nobstacle 200 160 40 1000\n"
             "obstacle 400 -1000 40 1480\n"),
       {}},
      {"two lines on the shipped grid",
       Level("start 100 100 1 1\nstart 100 300 1 1\nend 400 100\nend 300 600\n"),
       game::solver::kShippedBounds},
      {"closed box",
       Level("start 320 320 1 1\nend 100 100\nobstacle 250 250 140 20\n"
             "obstacle 250 370 140 20\nobstacle 250 250 20 140\n"
             "obstacle 370 250 20 140\n"),
       {}},
      {"commit bound",
       Level("start 120 320 1 1\nend 520 320\nobstacle 300 120 40 400\n"),
       {.MaxCommits = 1}},
      {"state bound", Crowded(200), {.MaxStates = 50}},
      {"test bound", Crowded(200), {.MaxSegmentTests = 300000}},
      {"memory bound", Crowded(200), {.MaxBytes = 1 << 20}},
  };
  std::atomic<bool> never{false};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game::solver::SolveOptions flagged = c.options;
    flagged.Cancel = &never;
    game::solver::MoveMemo memo_a, memo_b;
    game::solver::Solver a(c.level, c.options, &memo_a), b(c.level, flagged, &memo_b);
    for (const bool fair : {false, true}) {
      const auto y = b.Solve(fair);
      ExpectSameSolution(a.Solve(fair), y);
      EXPECT_FALSE(y.Cancelled);
      const auto dx = a.Difficulty(fair), dy = b.Difficulty(fair);
      EXPECT_EQ(dx.Found, dy.Found);
      EXPECT_EQ(dx.Solutions, dy.Solutions);
      EXPECT_EQ(dx.States, dy.States);
      EXPECT_EQ(dx.Why, dy.Why);
      EXPECT_FALSE(dy.Cancelled);
    }
  }
}

// The fair solve after the exact one on the same solver finds what it finds alone, testing only
// the moves the exact solve did not.
TEST_F(SolverTest, FairSolveAfterTheExactOneReusesItsTests) {
  const auto level =
      Level("start 80 560 1 1\nend 560 80\nobstacle 200 160 40 1000\nobstacle 400 -1000 40 1480\n");
  game::solver::Solver solver(level, {});
  const auto exact = solver.Solve(false);
  const auto fair = solver.Solve(true);
  game::solver::SolveOptions fair_options;
  fair_options.Fair = true;
  const auto alone = game::solver::Solve(level, fair_options);
  ASSERT_TRUE(exact.Found) << exact.Why;
  ASSERT_TRUE(fair.Found) << fair.Why;
  EXPECT_EQ(fair.Commits, alone.Commits);
  EXPECT_EQ(fair.States, alone.States);
  EXPECT_LT(fair.SegmentTests, alone.SegmentTests);
  EXPECT_GT(exact.SegmentTests, 0);
}

// A memo carried from level to level, as walls come and go on the same lines, changes nothing a
// solve finds or counts: not the commits, states, tests or memory, nor where a bound stops it,
// also when the bound falls among the moves of one word.
TEST_F(SolverTest, MemoAcrossLevelsGivesWhatEachSolveFindsAlone) {
  const std::string lines = "start 80 560 1 1\nstart 300 560 -1 1\nend 560 80\nend 60 120\n";
  const std::vector<std::string> walls = {"obstacle 200 160 40 1000\n",
                                          "obstacle 400 -1000 40 1480\n",
                                          "obstacle 100 300 300 20\n", "obstacle 450 200 20 200\n"};
  // Walls added one at a time, one tried and taken out again, then each of them left out.
  const std::vector<std::vector<int>> steps = {
      {0}, {0, 1}, {0, 1, 2}, {0, 1, 3}, {0, 1, 2, 3}, {1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};
  for (const std::int64_t tests :
       {std::int64_t{100'000'000}, std::int64_t{40'000}, std::int64_t{250'000}}) {
    SCOPED_TRACE("segment tests " + std::to_string(tests));
    const game::solver::SolveOptions options{.Grid = 20, .MaxSegmentTests = tests};
    game::solver::MoveMemo memo;
    for (const auto& step : steps) {
      std::string text = lines;
      for (const int w : step) text += walls[std::size_t(w)];
      SCOPED_TRACE(text);
      const auto level = Level(text);
      game::solver::Solver with(level, options, &memo), without(level, options);
      for (const bool fair : {false, true}) {
        ExpectSameSolution(with.Solve(fair), without.Solve(fair));
      }
    }
  }
}

TEST_F(SolverTest, BoundsInWords) {
  EXPECT_EQ(game::solver::DescribeBounds(game::solver::kShippedBounds),
            "grid 20 px, up to 12 commits, 4000000 states, 100000000 segment tests, 256 MB");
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

namespace {

// Every ordered pair of candidate positions played through the rules: the two-commit sequences
// that complete the level, which the difficulty's count must match (the model never commits
// twice in one place, nor first at the start it stands on).
std::uint64_t TwoCommitSolutionsByReplay(const game::level::Level& level,
                                         const std::vector<game::solver::Point>& positions) {
  std::uint64_t found = 0;
  for (std::size_t i = 1; i < positions.size(); ++i) {
    for (std::size_t j = 0; j < positions.size(); ++j) {
      if (j == i) continue;
      const auto played = game::solver::Replay(
          level, game::solver::SolutionFrames({positions[i], positions[j]}), false);
      found += played.Completed && played.Commits == 2 && played.Problem.empty();
    }
  }
  return found;
}

struct CountCase {
  const char* name;
  const char* level;
};

// A coarse grid keeps the positions few enough to try every pair. The wall case has many ways
// into the same state one commit on, the two-line case finishes lines at different commits.
TEST(Difficulty, CountsEveryShortestSolutionTheRulesAccept) {
  const CountCase cases[] = {
      {"wall", "start 120 320 1 1\nend 520 320\nobstacle 300 120 40 400\n"},
      {"two lines", "start 100 100 1 1\nstart 100 300 1 1\nend 400 100\nend 300 600\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto level = Level(c.level);
    game::solver::Solver solver(level, {.Grid = 80});
    const auto d = solver.Difficulty(false);
    ASSERT_TRUE(d.Found) << d.Why;
    ASSERT_EQ(d.Par, 2);
    EXPECT_GT(d.Solutions, 1u);
    EXPECT_EQ(d.Solutions, TwoCommitSolutionsByReplay(level, solver.Positions()));
    EXPECT_EQ(d.Candidates, static_cast<int>(solver.Positions().size()));
    EXPECT_EQ(d.Figure, game::solver::DifficultyOf(d.Par, d.Candidates, d.Solutions));
  }
}

// At equal par, a narrow way through is harder than an open field; the figure also comes out the
// same whether the par was solved first on the same solver or not.
TEST(Difficulty, NarrowGapRatesAboveOpenWall) {
  // One thin wall, open above and below; the same wall closed but for a 20 px gap.
  const auto open = Level("start 120 320 1 1\nend 520 320\nobstacle 318 120 4 400\n");
  const auto narrow =
      Level("start 120 320 1 1\nend 520 320\nobstacle 318 -1000 4 1100\nobstacle 318 120 4 1000\n");
  const auto a = game::solver::Difficulty(open, game::solver::kShippedBounds);
  const auto b = game::solver::Difficulty(narrow, game::solver::kShippedBounds);
  ASSERT_TRUE(a.Found) << a.Why;
  ASSERT_TRUE(b.Found) << b.Why;
  EXPECT_EQ(a.Par, b.Par);
  EXPECT_LT(b.Solutions, a.Solutions);
  EXPECT_GT(b.Figure, a.Figure);

  game::solver::Solver solver(narrow, game::solver::kShippedBounds);
  ASSERT_TRUE(solver.Solve(false).Found);
  const auto again = solver.Difficulty(false);
  EXPECT_EQ(again.Solutions, b.Solutions);
  EXPECT_EQ(again.States, b.States);
}

// The count visits more states than the search for par, so a bound the par fits in can stop it:
// then there is no figure, and the line says which bound.
TEST(Difficulty, StopsAtABoundWithItsMessage) {
  const auto level =
      Level("start 80 560 1 1\nend 560 80\nobstacle 200 160 40 1000\nobstacle 400 -1000 40 1480\n");
  const auto full = game::solver::Difficulty(level, {});
  ASSERT_TRUE(full.Found) << full.Why;
  const auto par_states = game::solver::Solve(level, {}).States;
  ASSERT_LT(par_states, full.States);
  game::solver::SolveOptions tight;
  tight.MaxStates = par_states + 1;
  const auto bounded = game::solver::Difficulty(level, tight);
  EXPECT_FALSE(bounded.Found);
  EXPECT_TRUE(bounded.Bounded);
  EXPECT_EQ(bounded.Par, full.Par);
  EXPECT_EQ(bounded.Why, "no proof within the limit of " + std::to_string(par_states + 1) +
                             " states" + kMayStillBeSolvable);
  const auto crowded = game::solver::Difficulty(Crowded(200), {});
  EXPECT_FALSE(crowded.Found);
  EXPECT_TRUE(crowded.Bounded);
}

struct FigureCase {
  int par, candidates;
  std::uint64_t solutions;
  const char* shown;
};

TEST(Difficulty, FigureInDigitsOfOdds) {
  const FigureCase cases[] = {
      {1, 1000, 1, "3.0"},                     // one position in a thousand
      {2, 1000, 1000, "3.0"},                  // a thousand of a million pairs
      {3, 1034, 4889, "5.4"},                  // rounded to a tenth
      {0, 1000, 1, "0.0"},                     // nothing to commit
      {1, 10, std::uint64_t{1} << 62, "0.0"},  // more solutions than sequences cannot be: 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(game::solver::FormatDifficulty(
                  game::solver::DifficultyOf(c.par, c.candidates, c.solutions)),
              c.shown);
  }
}

}  // namespace
