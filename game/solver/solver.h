#pragma once

// Finds the fewest commits that complete a level, from its start or from a state in the middle of
// play, and replays input through the game's own rules, always on states of its own: the game in
// play is never touched. The search prunes with the game's LineHitsRect and InRadius; a solution
// is accepted only after the replay through TLine::UpdateAll completes the level.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/level/level.h"
#include "game/solver/script.h"
#include "game/state.h"

namespace game::solver {

// Makes the level the state's through the game's own check and install, without files or input.
// Level becomes 1 and Finished 0. False, with the game's message, when the counts announce more
// records than the level has (only a level made in code can).
bool InstallLevel(game::GameState& state, const game::level::Level& level);

struct ReplayResult {
  int Commits = 0;         // clicks that committed segments
  bool Completed = false;  // a click advanced past the level
  int FramesRun = 0;
  std::string Problem;    // first click that did not do what a solution needs, empty if none
  game::GameState State;  // as the frames left it
};

// Installs the level and runs the frames through the rules with the pointer starting on the
// first start. The progress saved on completion and the look for the next level go to a storage
// in memory, so nothing on disk is read or written. With stop_before_advance the click that would
// only advance is not run, which leaves the finished picture in the game state for drawing.
ReplayResult Replay(const game::level::Level& level, const std::vector<Frame>& frames,
                    bool stop_before_advance);
// The same from a state, with the pointer where the state says it is.
ReplayResult Replay(const game::GameState& from, const std::vector<Frame>& frames,
                    bool stop_before_advance);

struct Point {
  int X = 0, Y = 0;
  bool operator==(const Point&) const = default;
};

struct SolveOptions {
  int Grid = 40;        // spacing of the waypoint grid in pixels
  int MaxCommits = 12;  // deepest search
  std::int64_t MaxStates = 4'000'000;
  // Segment-against-obstacle tests (and steps of like cost in finding the candidate positions):
  // the bound on the solve's work, counted so that it ends alike on every machine.
  std::int64_t MaxSegmentTests = 100'000'000;
  // The solve's own memory: candidate positions, tested moves and states, counted as held.
  std::int64_t MaxBytes = std::int64_t{256} << 20;
  // Also refuse segments that cross an obstacle between the game's samples (steep and vertical
  // ones slip through walls in the game). The solutions stay valid; only the loophole goes.
  bool Fair = false;
  // Set from another thread to stop the solve: it then ends soon, within 10^5 segment tests or
  // one row of positions, as cancelled. A solve that is not cancelled finds what it would have
  // found with no flag. Null: never cancelled.
  const std::atomic<bool>* Cancel = nullptr;
};

struct Solution {
  bool Found = false;
  std::vector<Point> Commits;     // pointer position of each commit, in order
  std::int64_t States = 0;        // states the search visited
  int Candidates = 0;             // pointer positions it considered
  std::string Why;                // when not found
  bool Bounded = false;           // stopped at a bound: the level may still be solvable
  bool Exhausted = false;         // not found, and every state reachable on the grid was searched
  bool Cancelled = false;         // stopped by SolveOptions::Cancel (Bounded too)
  std::int64_t SegmentTests = 0;  // segment-against-obstacle tests the solve ran
  std::int64_t PeakBytes = 0;     // most memory the solve held, as it counts it
};

Solution Solve(const game::level::Level& level, const SolveOptions& options);
// The fewest commits from the state on, with the pointer where the state says it is. A state at a
// commit point (just loaded, or just committed) plans as the level's start does; one whose free
// ends moved since plans each next segment from where it began. After a commit the positions it
// commits at are still those of the level's start, from the state's records, so the rest it finds
// is never longer than what the level's own solution has left from there.
Solution Solve(const game::GameState& state, const SolveOptions& options);

// How hard a level is beyond its par, as the search over the candidate positions sees it.
struct DifficultyFigure {
  bool Found = false;           // the level has a par within the bounds; the rest is then set
  int Par = 0;                  // the fewest commits
  int Candidates = 0;           // pointer positions the search commits at
  std::uint64_t Solutions = 0;  // distinct sequences of par commits that complete the level
  std::int64_t States = 0;      // states first reached within par commits, the start included
  double Figure = 0;            // DifficultyOf(Par, Candidates, Solutions)
  std::string Why;              // when not found
  bool Bounded = false;         // stopped at a bound: the level may still be solvable
  bool Cancelled = false;       // stopped by SolveOptions::Cancel (Bounded too)
};

// The odds against finishing in par commits by committing at random among the candidate
// positions, in decimal digits: log10(candidates^par / solutions), to one decimal place. 0 for a
// level finished without a commit.
double DifficultyOf(int par, int candidates, std::uint64_t solutions);
// The figure as the tools and the editor print it: one decimal place ("17.4").
std::string FormatDifficulty(double figure);

// The answers of the tests of moves against walls, kept from one solve to the next. Solves of
// levels that share their lines and most of their walls (as the generator's do, a wall added or
// taken out at a time) then test only what is new. An answer depends only on the move and the
// wall, so a solve finds the same with a memo as without, and counts the same work against its
// bounds; the memo's own memory is bounded by counts. One memo serves one solve at a time.
class MoveMemo {
 public:
  MoveMemo();
  ~MoveMemo();
  MoveMemo(const MoveMemo&) = delete;
  MoveMemo& operator=(const MoveMemo&) = delete;

  class Impl;
  struct Row;
  Impl& Inner() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// One state made ready to solve: the candidate positions and every move tested are kept for the
// next solve, so the exact and the fair solve share them. Each solve has its own count of work
// against the bounds; the memory kept counts against both.
class Solver {
 public:
  // With a memo, the tests of moves it holds are answered from it and its new ones are kept.
  Solver(const game::GameState& state, const SolveOptions& options, MoveMemo* memo = nullptr);
  // From the level's start, as Solve(level, options).
  Solver(const game::level::Level& level, const SolveOptions& options, MoveMemo* memo = nullptr);
  ~Solver();
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;
  // As Solve(state, options) with options.Fair = fair.
  Solution Solve(bool fair);
  // The par as Solve(fair) finds it, then how many shortest solutions there are; the count has
  // its own work against the bounds, so it is deterministic as the par is.
  DifficultyFigure Difficulty(bool fair);
  // The pointer positions the solves commit at, the state's pointer first; empty before the
  // first solve.
  const std::vector<Point>& Positions() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

struct BothPars {
  Solution Exact, Fair;
};
// The exact and the fair solve of one level, as two Solve calls give them, with the candidate
// positions and every move tested once for both. options.Fair is not read.
BothPars SolveBoth(const game::level::Level& level, const SolveOptions& options);
BothPars SolveBoth(const game::GameState& state, const SolveOptions& options);

// The difficulty of the level from its start, with the moves options.Fair allows.
DifficultyFigure Difficulty(const game::level::Level& level, const SolveOptions& options);

// The bounds the shipped levels are solved with (tools/make-levels.sh), and the editor's.
inline constexpr SolveOptions kShippedBounds{.Grid = 20};
// The bounds in words: "grid 20 px, up to 12 commits, 4000000 states, 100000000 segment tests,
// 256 MB".
std::string DescribeBounds(const SolveOptions& options);
// A found solution as the level tool writes it: the par in a comment, then its frames.
std::string SolutionScript(const Solution& solution);

// Every pointer position in the window from which a single commit completes the level; shows
// that a level is not a one-click level. Scans the whole window.
std::vector<Point> OneCommitSolutions(const game::level::Level& level);

// The frames that play a solution: each commit is a jump then a still click, and one more click
// advances to the next level.
std::vector<Frame> SolutionFrames(const std::vector<Point>& commits);

inline constexpr int kWindow = 640;

}  // namespace game::solver
