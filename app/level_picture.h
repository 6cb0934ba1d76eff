#pragma once

// A level's picture as the game shows it, for the level tool and the editor: drawn through the
// game's own canvas and scene code, never a second drawing of it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/level/level.h"
#include "game/solver/script.h"

namespace platform {
struct Image;
}

namespace app {

// The 640 x 640 picture of the level (0xRRGGBB per pixel, row by row); with a solution, after
// playing it up to the click that would leave the level, so its committed segments and reached
// ends show. Nothing, with the reason, when the solution does not play.
std::optional<std::vector<std::uint32_t>> LevelPicture(
    const game::level::Level& level, const std::vector<game::solver::Frame>* solution,
    std::shared_ptr<const platform::Image> end_image, std::string* error);

}  // namespace app
