#pragma once

// What makes a level a trap or a puzzle the player cannot see, though the game loads it: ends
// that one free end can reach together, starts and ends outside the window.

#include <string>
#include <vector>

#include "game/level/level.h"

namespace game::level {

// One sentence per finding, in record order; none for a sound level.
std::vector<std::string> LevelWarnings(const LevelData& level);

}  // namespace game::level
