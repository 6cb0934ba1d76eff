#pragma once

// The SDL window's direct use of its X connection, where SDL 2.26's own handling falls short:
//  - the left button, read from the server's button events instead of SDL's button state;
//  - whether anything waits on the connection, so that a query pumps SDL only when it must;
//  - sleeping on the connection until an event comes, instead of SDL's polling wait.
// The window presents through SDL's window surface, which SDL shows with X shared-memory images
// itself. Without X (another video driver, or an SDL built without it) Attach finds nothing and
// the window keeps to SDL's own events and wait.

struct SDL_Window;
union SDL_Event;

namespace platform {

class X11Connection {
 public:
  // Takes the window's X connection when SDL shows it through X11 and has SDL pass on the raw X
  // events. False when there is none.
  bool Attach(SDL_Window* window);
  bool Attached() const { return display_ != nullptr; }

  // For a raw X event SDL passed on (SDL_SYSWMEVENT) that is a left-button press or release:
  // true, with *down saying which.
  bool LeftButton(const SDL_Event& event, bool* down) const;
  // False only when neither X nor SDL holds an event not yet dispatched.
  bool EventsPending() const;
  // Sleeps until the X server sends something or timeout_ms (at least 1) have passed; at once
  // when events are already waiting.
  void Wait(int timeout_ms) const;

 private:
  void* display_ = nullptr;  // Display*
};

}  // namespace platform
