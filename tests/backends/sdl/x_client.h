#pragma once

// The test's own connection to the X server: it looks at the game window from outside, as the
// window manager or the user would, and pokes it the way they do.

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;

namespace xtest {

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

class XClient {
 public:
  XClient();
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  bool ok() const { return display_ != nullptr; }
  int ScreenWidth() const;
  int ScreenHeight() const;

  // The client area in root coordinates.
  Rect ClientArea(Window window);
  std::string Caption(Window window);
  // Minimum and maximum size from WM_NORMAL_HINTS, or zeros when unset.
  Rect MinSize(Window window);
  Rect MaxSize(Window window);
  bool Viewable(Window window);
  // Where the pointer is, in root coordinates.
  void Pointer(int* x, int* y);
  // The window's pixels as 0x00RRGGBB, row by row.
  std::vector<std::uint32_t> Pixels(Window window, int width, int height);

  // What a window manager sends when the user asks to close the window.
  void SendDeleteRequest(Window window);
  // A window of this client placed over `area` of the screen, mapped and drawn white.
  Window MapCover(Rect area);
  void Destroy(Window window);
  void Focus(Window window);
  // Takes the window off the screen and puts it back, as a window manager minimises and
  // restores it.
  void Unmap(Window window);
  void Map(Window window);
  // Gives the window a new size, keeping its top-left corner, as a window manager may whatever
  // size hints the window set.
  void Resize(Window window, int width, int height);

 private:
  Rect SizeHint(Window window, bool min);
  Display* display_;
};

// One connection for the whole test program, opened before SDL's: while it stays open the server
// never regenerates between two tests.
XClient& SharedXClient();

Window XWindowOf(SDL_Window* window);

// Runs xdotool with the given arguments; true when it succeeded.
bool Xdo(const std::string& args);

}  // namespace xtest
