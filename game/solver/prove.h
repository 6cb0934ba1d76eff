#pragma once

// The fewest commits that complete a level over every whole pointer position in the window, found
// by an exhaustive search, so the count it gives is a minimum and not only a best found. After a
// commit the state is (pointer position, lines finished, contacts), since every free end is its
// start plus its factor times the pointer's motion since the level began. From a position, the
// positions a commit may go to are a 640 x 640 bit set: per line and wall, the positions behind
// the wall as seen from the line's free end are swept a row at a time (each row meets that shadow
// in one interval), and the pixels near an interval's edge are settled by the solver's own test
// of the move, so the set is exactly the one that test gives.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "game/level/level.h"
#include "game/solver/solver.h"

namespace game::solver {

// One bit per window position, row by row: bit x % 64 of word y * kRowWords + x / 64.
inline constexpr int kRowWords = kWindow / 64;
inline constexpr int kWindowWords = kWindow * kRowWords;
using WindowBits = std::vector<std::uint64_t>;

struct ProveOptions {
  // Every segment crosses no wall between the game's samples, as the solver's fair moves.
  // Without it, the game's own test alone.
  bool Fair = true;
  int MaxCommits = 16;  // deepest search
  // Rows of a line's reachable set swept (one line, one row of 640 positions): the bound on
  // the sweeps' work.
  std::int64_t MaxRows = 4'000'000'000;
  // Segment-against-wall tests of the pixels near a shadow's edge, and of the known solution.
  std::int64_t MaxSegmentTests = 2'000'000'000;
  // The search's own memory: the bit sets and back links of every (lines finished, contacts).
  std::int64_t MaxBytes = std::int64_t{2} << 30;
  // Workers that sweep positions of one depth side by side. The count found does not depend on
  // it; which of several shortest solutions is printed may.
  int Threads = 1;
  // A solution already known, replayed through the rules: the search then only looks for a
  // shorter one.
  std::vector<Point> Known;
  // Set by another thread to stop; checked with the bounds at every row swept.
  const std::atomic<bool>* Cancel = nullptr;
};

struct ProveWork {
  std::int64_t Expanded = 0;      // positions whose reachable set was swept
  std::int64_t RowsSwept = 0;     // one line's row of positions each
  std::int64_t SegmentTests = 0;  // exact move tests near shadow edges
  std::int64_t PeakBytes = 0;     // as the search counts what it holds
  int Layers = 0;                 // (lines finished, contacts) pairs reached
};

struct Proof {
  enum class Outcome {
    kProven,         // no solution in AtLeast - 1 commits, and Commits completes it in AtLeast
    kNoSolution,     // every reachable state searched without completing the level
    kBounded,        // stopped by a count bound: at least AtLeast; at most AtMost when >= 0
    kCancelled,      // asked to stop; says nothing about the level
    kNotApplicable,  // the search's model does not hold for this level (Why says why)
  };
  Outcome What = Outcome::kNotApplicable;
  int AtLeast = 0;
  int AtMost = -1;             // commits of the shortest solution in hand, -1 when none
  std::vector<Point> Commits;  // that solution's pointer positions
  ProveWork Work;
  std::string Why;  // for kNotApplicable, kBounded and kNoSolution
};

Proof Prove(const game::level::Level& level, const ProveOptions& options);

// The positions of the window a commit may go to from pointer position `from` with the lines in
// `active` in play, the level's start being the state (so each line's segment runs from its free
// end at `from` to its free end at the target): what the search computes from a position. Empty
// when the level does not suit the search (see Prove's kNotApplicable).
WindowBits ReachableFrom(const game::level::Level& level, Point from, std::uint32_t active,
                         bool fair);

}  // namespace game::solver
