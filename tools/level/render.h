#pragma once

#include <string>
#include <vector>

#include "tools/level/level_data.h"
#include "tools/solver/script.h"

namespace levels {

// Draws the level as the game shows it, through the game's canvas and scene code; with a
// solution, after playing it up to the click that would leave the level, so its committed
// segments and reached ends show. Writes a 640 x 640 PNG.
bool RenderLevelPng(const LevelData& level, const std::vector<solver::Frame>* solution,
                    const std::string& end_image_path, const std::string& out_path,
                    std::string* error);

}  // namespace levels
