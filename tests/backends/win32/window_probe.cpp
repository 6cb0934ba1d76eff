// The Win32 window and its polled input, answering a driver on the other side of Wine: the
// driver moves the X pointer and presses keys with xdotool, this program reports what the window
// saw and what the game's queries give. One command a line on stdin, one answer a line on stdout.
//
//   open [SCALE]        opens the window; "area X Y W H": its client area on the screen
//   mark                later waits and counts look only at messages after this
//   wait move X Y | down | up | key | close | inactive | active
//                       pumps until such a message came after the mark: "ok" or "timeout"
//   repeats             the Escape key-downs with the repeat bit since the mark
//   motion              "DX DY" from the game's queries
//   presses | escapes | restarts | close   the game's counts
//   keys                the game's keys hit since the last ask, as "Ctrl+Z Z", or "none"
//   warp X Y | discard  the game's MoveMouse and DiscardMouse
//   present SEED        a full frame of a pattern
//   pattern SEED FILE   writes that pattern to FILE, three bytes (R, G, B) a pixel
//   quit

#include <windows.h>
#include <windowsx.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "backends/win32/win32_window.h"
#include "platform/input.h"

namespace {

struct Seen {
  UINT msg;
  WPARAM wparam;
  LPARAM lparam;
};

std::vector<Seen> seen;
std::size_t mark = 0;

bool Matches(const Seen& s, const std::string& what, int x, int y) {
  if (what == "move") {
    return s.msg == WM_MOUSEMOVE && GET_X_LPARAM(s.lparam) == x && GET_Y_LPARAM(s.lparam) == y;
  }
  if (what == "down") return s.msg == WM_LBUTTONDOWN;
  if (what == "up") return s.msg == WM_LBUTTONUP;
  if (what == "key") return s.msg == WM_KEYUP;
  if (what == "close") return s.msg == WM_CLOSE;
  if (what == "inactive") return s.msg == WM_ACTIVATEAPP && s.wparam == FALSE;
  if (what == "active") return s.msg == WM_ACTIVATEAPP && s.wparam == TRUE;
  return false;
}

std::vector<std::uint32_t> Pattern(unsigned seed) {
  std::vector<std::uint32_t> pixels(std::size_t{640} * 640);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = (std::uint32_t(i) * 2654435761u ^ seed * 40503u) & 0xFFFFFF;
  }
  return pixels;
}

}  // namespace

int main() {
  std::unique_ptr<platform::Win32Window> window;
  std::string line;
  auto answer = [](const std::string& text) { std::cout << text << std::endl; };
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command == "quit") break;
    if (command == "pattern") {
      unsigned seed = 0;
      std::string path;
      in >> seed >> path;
      std::string rgb;
      for (const std::uint32_t p : Pattern(seed)) {
        rgb += {char(p >> 16 & 0xFF), char(p >> 8 & 0xFF), char(p & 0xFF)};
      }
      std::FILE* out = std::fopen(path.c_str(), "wb");
      const bool written = out && std::fwrite(rgb.data(), 1, rgb.size(), out) == rgb.size();
      const bool closed = out && std::fclose(out) == 0;
      answer(written && closed ? "ok" : "error cannot write " + path);
      continue;
    }
    if (command == "open") {
      int scale = 1;
      in >> scale;
      std::string error;
      window = platform::Win32Window::Open(640, 640, L"Skerrilan", &error, scale);
      if (!window) {
        answer("error " + error);
        continue;
      }
      window->SetObserver([](UINT m, WPARAM w, LPARAM l) { seen.push_back({m, w, l}); });
      RECT client{};
      GetClientRect(window->Handle(), &client);
      POINT origin{0, 0};
      ClientToScreen(window->Handle(), &origin);
      answer("area " + std::to_string(origin.x) + " " + std::to_string(origin.y) + " " +
             std::to_string(client.right) + " " + std::to_string(client.bottom));
      continue;
    }
    if (!window) {
      answer("error no window");
      continue;
    }
    if (command == "mark") {
      window->PumpMessages();
      mark = seen.size();
      answer("ok");
    } else if (command == "wait") {
      std::string what;
      int x = 0, y = 0;
      in >> what >> x >> y;
      const ULONGLONG deadline = GetTickCount64() + 3000;
      bool found = false;
      while (!found && GetTickCount64() < deadline) {
        window->PumpMessages();
        for (std::size_t i = mark; i < seen.size() && !found; ++i) {
          found = Matches(seen[i], what, x, y);
        }
        if (!found) MsgWaitForMultipleObjectsEx(0, nullptr, 5, QS_ALLINPUT, 0);
      }
      answer(found ? "ok" : "timeout");
    } else if (command == "repeats") {
      window->PumpMessages();
      int n = 0;
      for (std::size_t i = mark; i < seen.size(); ++i) {
        n += seen[i].msg == WM_KEYDOWN && seen[i].wparam == VK_ESCAPE &&
             (seen[i].lparam & (LPARAM{1} << 30));
      }
      answer(std::to_string(n));
    } else if (command == "motion") {
      const int dx = window->MotionX();
      answer(std::to_string(dx) + " " + std::to_string(window->MotionY()));
    } else if (command == "presses") {
      answer(std::to_string(window->LeftPresses()));
    } else if (command == "escapes") {
      answer(std::to_string(window->KeyHits(platform::kKeyEscape)));
    } else if (command == "restarts") {
      answer(std::to_string(window->KeyHits('R')));
    } else if (command == "keys") {
      // Every key the game reads, so a case sees a chord counted as another one too.
      static constexpr std::pair<const char*, int> kKeys[] = {
          {"Escape", platform::kKeyEscape},
          {"R", 'R'},
          {"H", 'H'},
          {"Z", 'Z'},
          {"Ctrl+Z", platform::kCtrl + 'Z'},
          {"Ctrl+Y", platform::kCtrl + 'Y'},
          {"Ctrl+Shift+Z", platform::kCtrl + platform::kShift + 'Z'},
          {"Backspace", platform::kKeyBackspace},
          {"PageUp", platform::kKeyPageUp},
          {"PageDown", platform::kKeyPageDown},
          {"F1", platform::kKeyF1},
      };
      std::string hit;
      for (const auto& [name, code] : kKeys) {
        const int n = window->KeyHits(code);
        if (n == 0) continue;
        if (!hit.empty()) hit += ' ';
        hit += name;
        if (n > 1) hit += "*" + std::to_string(n);
      }
      answer(hit.empty() ? "none" : hit);
    } else if (command == "close") {
      answer(std::to_string(window->CloseRequested()));
    } else if (command == "warp") {
      int x = 0, y = 0;
      in >> x >> y;
      window->MoveMouse(x, y);
      answer("ok");
    } else if (command == "discard") {
      window->DiscardMouse();
      answer("ok");
    } else if (command == "present") {
      unsigned seed = 0;
      in >> seed;
      const std::vector<std::uint32_t> pixels = Pattern(seed);
      const platform::Rect all{0, 0, 640, 640};
      window->Present(pixels.data(), std::span<const platform::Rect>(&all, 1));
      answer("ok");
    } else {
      answer("error unknown command " + command);
    }
  }
  return 0;
}
