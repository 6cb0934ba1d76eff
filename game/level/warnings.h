#pragma once

// What makes a level a trap or a puzzle the player cannot see, though the game loads it: no end
// for its lines, a start inside a wall, ends that one free end can reach together, starts and
// ends outside the window.

#include <string>
#include <vector>

#include "game/level/level.h"

namespace game::level {

// The most findings given; past them one more sentence counts the rest, so a level of many ends
// in one place gives a short list, not millions of lines.
inline constexpr std::size_t kMostWarnings = 100;

// One sentence per finding, in record order; none for a sound level.
std::vector<std::string> LevelWarnings(const Level& level);

// Whether the level has lines but no end: the game loads it, and it can never be left.
bool NeverFinished(const Level& level);

}  // namespace game::level
