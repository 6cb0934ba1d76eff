// The Windows game: the command line, the Win32 window and the paced loop over the game's frames.
//
// Supports: Windows 10 and 11 (and Wine), the mouse as the one pointer with the capture from a
// press in the window to its release, Escape, R, the window's close request (close button, window
// menu, Alt+F4), switching programs, --scale N and auto (the monitor's DPI, capped by its height),
// per-monitor DPI awareness, the 16 ms grid on a high-resolution waitable timer (a plain one with
// a 1 ms system timer resolution where that is missing), files beside the executable under any
// folder name (progress in %LOCALAPPDATA%\Skerrilan where that folder cannot hold it), the end
// image through WIC, --level: one level from a file, a code or a link, with
// the progress left alone.
// Does not: touch or pen beyond what Windows turns into mouse messages, keyboard steering,
// resizing, following a move to a monitor of another DPI (the window keeps its size).

#include <windows.h>

#include <shellapi.h>
#include <timeapi.h>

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
#include "backends/win32/frame_timer.h"
#include "backends/win32/wide.h"
#include "backends/win32/win32_window.h"
#include "game/files.h"
#include "game/state.h"
#include "game/storage.h"
#include "platform/canvas.h"
#include "platform/process.h"
#include "platform/tick_grid.h"

namespace {

// A program of the window subsystem has no console; started from one, its messages go there.
void UseParentConsole() {
  if (GetStdHandle(STD_ERROR_HANDLE) != nullptr) return;  // already redirected
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  std::freopen("CONOUT$", "w", stdout);
  std::freopen("CONOUT$", "w", stderr);
}

// The arguments as UTF-8, whatever the code page.
std::vector<std::string> Arguments() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(platform::Narrow(argv[i]));
  LocalFree(argv);
  return args;
}

}  // namespace

int main() {
  UseParentConsole();
  const std::vector<std::string> words = Arguments();
  const std::vector<std::string_view> args(words.begin(), words.end());
  const app::DesktopStart start = app::PrepareDesktop(args, SKERRILAN_VERSION);
  if (start.exit_status) return *start.exit_status;
  // The 1 ms timer resolution for the whole run, given back at the end.
  const bool fine_timer = timeBeginPeriod(1) == TIMERR_NOERROR;
  std::string error;
  static_assert(platform::Win32Window::kAutoScale == 0);
  auto window = platform::Win32Window::Open(platform::Canvas::kWidth, platform::Canvas::kHeight,
                                            L"Skerrilan", &error, start.options.scale);
  if (!window) {
    std::fprintf(stderr, "skerrilan: cannot open the window: %s\n", error.c_str());
    if (fine_timer) timeEndPeriod(1);
    return app::kExitNoWindow;
  }
  platform::Canvas canvas;
  auto timer = platform::FrameTimer::Create(60.0f, window.get());
  if (!timer) std::fprintf(stderr, "skerrilan: no frame timer; pacing by sleeps\n");
  game::Game game;
  game.Context.StorageSource = start.Storage();
  int status = app::StartGame(game, canvas, window.get());
  if (status == app::kExitOk) {
    std::unique_ptr<app::FrameLog> log;
    if (const char* path = std::getenv("SKERRILAN_FRAME_LOG"); path && *path) {
      log = std::make_unique<app::FrameLog>([&] { return window->Uploads(); }, path);
    }
    // Without a frame timer: the same 16 ms grid on the performance counter, waiting for the
    // window's messages.
    const auto counter = [] {
      LARGE_INTEGER now;
      QueryPerformanceCounter(&now);
      return static_cast<std::uint64_t>(now.QuadPart);
    };
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    platform::TickGrid pacer(16, static_cast<std::uint64_t>(frequency.QuadPart), counter());
    status = app::FrameLoop(game, *window, *window, canvas, [&] {
      if (log) log->FrameDone();
      if (timer) {
        timer->Wait();
      } else {
        pacer.Wait(counter, [&](std::uint64_t due, std::uint64_t now) {
          MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(pacer.MsUntil(due, now)),
                                      QS_ALLINPUT, MWMO_INPUTAVAILABLE);
          window->PumpMessages();
        });
      }
    });
    if (log) log->Write();
  }
  timer.reset();
  window.reset();
  if (fine_timer) timeEndPeriod(1);
  return status;
}
