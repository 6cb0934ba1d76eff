// The desktop game: the command line, the SDL window and the paced loop over the game's frames.
//
// Supports:
// - X11 (and Xvfb), Wayland desktops through XWayland, and native Wayland where SDL can back the
//   window with GL (elsewhere it falls back to XWayland and says so).
// - The mouse as the one pointer. SDL captures it from a press to its release.
// - The game's keys pressed in the window: Escape, R, H, F1, Ctrl+Z or Backspace, Ctrl+Y or
//   Ctrl+Shift+Z, Page Up and Page Down. A key held since another window had the keyboard counts
//   as no press.
// - The window's close request and focus loss.
// - --scale N and auto. An N too large for the screen is cut to the largest that fits, said in
//   one line.
// - The 16 ms grid on the performance counter; it sleeps when no timer can be made.
// - The files beside the executable. Progress goes to the user's data folder when that folder
//   cannot hold it, and the records and daily bests go with it; the system-wide (packaged)
//   build keeps them in the data folder always.
// - --level: one level from a file, a code or a link, or a reached level by its number. The
//   progress stays as it was.
// - --daily: today's level or a given date's, with its best kept in "daily".
// - --help and --version.
// Does not support:
// - Touch and keyboard steering.
// - A resizable picture: a window resized from outside keeps the picture in its top-left corner.
// - Placing the pointer on Wayland. The lines start on their starts all the same, and motion
//   counts from where the pointer is.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/desktop_loop.h"
#include "app/desktop_start.h"
#include "app/frame_loop.h"
#include "app/options.h"
#include "backends/sdl/app_title.h"
#include "backends/sdl/frame_timer.h"
#include "backends/sdl/sdl_window.h"
#include "platform/canvas.h"

// The build for a system-wide install keeps the player's files in the data folder only: its own
// folder belongs to the package, and a game run as root would write there.
#ifdef SKERRILAN_SYSTEM_INSTALL
constexpr game::KeptIn kKeptIn = game::KeptIn::kDataFolder;
#else
constexpr game::KeptIn kKeptIn = game::KeptIn::kGameFolderFirst;
#endif

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const app::DesktopStart start = app::PrepareDesktop(args, SKERRILAN_VERSION, kKeptIn);
  if (start.exit_status) return *start.exit_status;
  platform::SetAppTitle("Skerrilan");
  std::string error;
  auto window = platform::SdlWindow::Open(platform::Canvas::kWidth, platform::Canvas::kHeight,
                                          &error, start.options.scale);
  if (!window) {
    std::fprintf(stderr, "skerrilan: cannot open the window: %s\n", error.c_str());
    return app::kExitNoWindow;
  }
  if (!window->Notice().empty()) std::fprintf(stderr, "skerrilan: %s\n", window->Notice().c_str());
  const std::string scale_note = app::ScaleNote(start.options.scale, window->Scale(),
                                                window->ScreenWidth(), window->ScreenHeight());
  if (!scale_note.empty()) std::fprintf(stderr, "skerrilan: %s\n", scale_note.c_str());
  auto timer = platform::FrameTimer::Create(60.0f, window.get());
  app::DesktopPace pace;
  if (timer) pace.timer_wait = [&] { timer->Wait(); };
  pace.wait_events = [&](int ms) { window->WaitEvents(ms); };
  pace.uploads = [&] { return window->Uploads(); };
  return app::RunDesktopGame(start, *window, *window, pace);
}
