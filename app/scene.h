#pragma once

namespace platform {
class Canvas;
class Screen;
}  // namespace platform

namespace game {

// Draws the frame from the game state (or only the closing word), presents it, then clears.
void RenderGame(platform::Canvas& canvas, platform::Screen& screen);

}  // namespace game
