#pragma once

// Start-up once a window exists, shared by every front end, the tools and the tests.

#include <memory>
#include <string>

namespace game {
struct Game;
}

namespace platform {
class Canvas;
class Input;
struct Image;
}  // namespace platform

namespace app {

inline constexpr const char* kEndImagePath = "res\\gfx\\end.png";

// Stands in for a missing or undecodable end image so that ends stay visible and tinted.
std::shared_ptr<platform::Image> MakeDiscMarker();

// The game's start once its window is open: the drawing state, the end image (or the disc, with
// a warning), the input the rules read, the progress and the level it names, all in the game
// given (whose context names its storage). Gives kExitOk, or kExitBrokenLevel when that level's
// file fails its check.
int StartGame(game::Game& game, platform::Canvas& canvas, platform::Input* input,
              const std::string& end_image_path = kEndImagePath);

}  // namespace app
