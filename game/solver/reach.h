#pragma once

// What a level's lines can never do, whatever the player does: proofs from the rules alone, with
// no search, for saying why a level has no solution.

#include <string>
#include <vector>

#include "game/level/level.h"

namespace game::solver {

struct UnreachedLine {
  int Line = 0;     // from 1, in the order of the starts; 0 when no line has an end to reach
  std::string Why;  // "it never moves (factors 0, 0), and no end is within 10 px of its start"
};

// The lines that can reach no end. A line whose factor is 0 along an axis keeps its start's
// coordinate there exactly, so it finishes only at an end within the end's reach of that column
// (or row, or of the start itself). Lines with both factors nonzero are never named: over an
// unbounded pointer their free ends may reach any place. A level with no end gives line 0.
std::vector<UnreachedLine> LinesReachingNoEnd(const game::level::Level& level);

}  // namespace game::solver
