// The desktop's run once its window is open, shared by the SDL and Windows mains.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/desktop_start.h"

namespace platform {
class Input;
class Screen;
}  // namespace platform

namespace app {

// What the run needs from a desktop back end besides its input and screen.
struct DesktopPace {
  // Blocks until the back end's frame timer ticks again; empty when it could make none.
  std::function<void()> timer_wait;
  // Blocks for up to `ms` or until the window has events, and dispatches them.
  std::function<void(int ms)> wait_events;
  // Pictures the screen has sent so far, for the frame log.
  std::function<std::uint64_t()> uploads;
  // Shows a line the player must see where standard error is out of sight (a message box on
  // Windows); empty where stderr is the place.
  std::function<void(const std::string&)> tell;
};

// Starts the game on the start's storage and runs its frames until it ends: paced by the frame
// timer or, without one, by the same 16 ms grid on the steady clock waiting in the window's event
// wait (and says so on stderr), with the frame log SKERRILAN_FRAME_LOG asks for (app/frame_log.h).
// For --daily the level is made first, on a thread, while the window says so; Escape or closing
// the window then ends the program as during play. Gives the exit status.
int RunDesktopGame(const DesktopStart& start, platform::Input& input, platform::Screen& screen,
                   const DesktopPace& pace);

}  // namespace app
