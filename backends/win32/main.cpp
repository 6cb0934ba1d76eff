// The Windows game: the command line, the Win32 window and the paced loop over the game's frames.
//
// Supports:
// - Windows 10 and 11, and Wine.
// - The mouse as the one pointer. The window captures it from a press to its release.
// - The game's keys pressed in the window: Escape, R, H, F1, Ctrl+Z or Backspace, Ctrl+Y or
//   Ctrl+Shift+Z, Page Up and Page Down. A key held since another program had the keyboard counts
//   as no press.
// - The window's close request (close button, window menu, Alt+F4) and switching programs.
// - --scale N and auto. Auto takes the monitor's DPI, capped by its height; an N too large for
//   the work area is cut to the largest that fits, said in one line. The process is aware of
//   each monitor's DPI.
// - The 16 ms grid on a high-resolution waitable timer. Where that is missing, a plain one runs
//   with a 1 ms system timer resolution.
// - The files beside the executable, under any folder name. Progress goes to
//   %LOCALAPPDATA%\Skerrilan when that folder cannot hold it, and the records and daily bests go
//   with it.
// - The end image through WIC.
// - --level: one level from a file, a code or a link, or a reached level by its number. The
//   progress stays as it was.
// - --daily: today's level or a given date's, with its best kept in "daily".
// - --help and --version.
// Does not support:
// - Touch or pen beyond what Windows turns into mouse messages, and keyboard steering.
// - Resizing, and following a move to a monitor of another DPI: the window keeps its size.

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/desktop_loop.h"
#include "app/desktop_start.h"
#include "app/frame_loop.h"
#include "app/options.h"
#include "backends/win32/frame_timer.h"
#include "backends/win32/wide.h"
#include "backends/win32/win32_window.h"
#include "platform/canvas.h"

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
  std::string error;
  auto window = platform::Win32Window::Open(platform::Canvas::kWidth, platform::Canvas::kHeight,
                                            L"Skerrilan", &error, start.options.scale);
  if (!window) {
    std::fprintf(stderr, "skerrilan: cannot open the window: %s\n", error.c_str());
    return app::kExitNoWindow;
  }
  const std::string scale_note = app::ScaleNote(start.options.scale, window->Scale(),
                                                window->ScreenWidth(), window->ScreenHeight());
  if (!scale_note.empty()) std::fprintf(stderr, "skerrilan: %s\n", scale_note.c_str());
  auto timer = platform::FrameTimer::Create(60.0f, window.get());
  // Without a frame timer the pace sleeps in the message wait, which wakes within 1 ms only with
  // the finer system timer.
  std::unique_ptr<platform::FineTimerResolution> fine_timer;
  if (!timer) fine_timer = std::make_unique<platform::FineTimerResolution>();
  app::DesktopPace pace;
  if (timer) pace.timer_wait = [&] { timer->Wait(); };
  pace.wait_events = [&](int ms) { window->WaitMessages(ms); };
  pace.uploads = [&] { return window->Uploads(); };
  // Started from the desktop the game has no console: a broken install says so in a box too.
  pace.tell = [](const std::string& text) {
    MessageBoxW(nullptr, platform::Widen(text).c_str(), L"Skerrilan", MB_OK | MB_ICONWARNING);
  };
  return app::RunDesktopGame(start, *window, *window, pace);
}
