#pragma once

#include <functional>

namespace platform {
class Canvas;
class Input;
class Screen;
}  // namespace platform

namespace app {

// Exit statuses of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitNoWindow = 1;
inline constexpr int kExitBrokenLevel = 2;

// Runs frames until Escape or a close request, testing both before every frame (Escape first),
// then stores the progress. wait blocks until the next tick. Gives kExitOk, or kExitBrokenLevel
// when advancing met a level file that fails its check (the progress then names that level).
// A frame whose drawn state equals the previous frame's is not drawn or presented again.
int FrameLoop(platform::Input& input, platform::Screen& screen, platform::Canvas& canvas,
              const std::function<void()>& wait);

}  // namespace app
