// The desktop game: the command line, the SDL window and the paced loop over the game's frames.
//
// Supports: X11 (and Xvfb), Wayland desktops through XWayland, native Wayland where SDL can back
// the window with GL (else XWayland, with a notice), the mouse as the one pointer with SDL's
// capture from a press to its release, Escape, R, the window's close request, focus loss,
// --scale N and auto, the 16 ms grid on the performance counter (sleeps when no timer can be
// made), files beside the executable and progress in the user's data folder where that folder
// cannot hold it, --level: one level from a file, a code or a link, with the progress left alone.
// Does not: touch, keyboard steering, a resizable picture (a window resized from outside keeps
// the picture in its top-left corner), placing the pointer on Wayland (the lines start on their
// starts and motion counts from where the pointer is).

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/desktop_start.h"
#include "app/frame_log.h"
#include "app/frame_loop.h"
#include "app/startup.h"
#include "backends/sdl/app_title.h"
#include "backends/sdl/frame_timer.h"
#include "backends/sdl/sdl_window.h"
#include "game/files.h"
#include "game/state.h"
#include "game/storage.h"
#include "platform/canvas.h"
#include "platform/process.h"
#include "platform/tick_grid.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const app::DesktopStart start = app::PrepareDesktop(args, SKERRILAN_VERSION);
  if (start.exit_status) return *start.exit_status;
  platform::SetAppTitle("Skerrilan");
  std::string error;
  // The option's 0 for "auto" is the window's own.
  static_assert(platform::SdlWindow::kAutoScale == 0);
  auto window = platform::SdlWindow::Open(platform::Canvas::kWidth, platform::Canvas::kHeight,
                                          &error, start.options.scale);
  if (!window) {
    std::fprintf(stderr, "skerrilan: cannot open the window: %s\n", error.c_str());
    return app::kExitNoWindow;
  }
  if (!window->Notice().empty()) std::fprintf(stderr, "skerrilan: %s\n", window->Notice().c_str());
  platform::Canvas canvas;
  auto timer = platform::FrameTimer::Create(60.0f, window.get());
  if (!timer) std::fprintf(stderr, "skerrilan: no frame timer; pacing by sleeps\n");
  game::Game game;
  game.Context.StorageSource = start.Storage();
  if (const int status = app::StartGame(game, canvas, window.get()); status != app::kExitOk) {
    return status;
  }

  std::unique_ptr<app::FrameLog> log;
  if (const char* path = std::getenv("SKERRILAN_FRAME_LOG"); path && *path) {
    log = std::make_unique<app::FrameLog>([&] { return window->Uploads(); }, path);
  }
  // Without a frame timer: the same 16 ms grid on the steady clock, waiting in the window's event
  // wait.
  const auto steady_ns = [] {
    return std::uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
  };
  platform::TickGrid pacer(16, 1'000'000'000, steady_ns());
  const int status = app::FrameLoop(game, *window, *window, canvas, [&] {
    if (log) log->FrameDone();
    if (timer) {
      timer->Wait();
    } else {
      pacer.Wait(steady_ns, [&](std::uint64_t due, std::uint64_t now) {
        window->WaitEvents(int(pacer.MsUntil(due, now)));
      });
    }
  });
  if (log) log->Write();
  return status;
}
