#pragma once

// The SDL window's direct use of its X connection, where SDL 2.26's own handling falls short:
//  - the left button, read from the server's button events instead of SDL's button state;
//  - the keys held down as the window gains focus, and their releases, which SDL does not report
//    for a key it never saw pressed;
//  - whether anything waits on the connection, so that a query pumps SDL only when it must;
//  - sleeping on the connection until an event comes, instead of SDL's polling wait;
//  - whether the server is XWayland, which cannot move the pointer, and the pointer's position
//    on the screen, which stays put when XWayland's window manager moves the window.
// The window presents through SDL's window surface, which SDL shows with X shared-memory images
// itself. Without X (another video driver, or an SDL built without it) Attach finds nothing and
// the window keeps to SDL's own events and wait.

#include <cstdint>
#include <deque>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace platform {

class X11Connection {
 public:
  // Takes the window's X connection when SDL shows it through X11 and has SDL pass on the raw X
  // events. False when there is none.
  bool Attach(SDL_Window* window);
  bool Attached() const { return display_ != nullptr; }
  // The X server is XWayland: found by its XWAYLAND extension (XWayland 23 on) or by the name
  // of its outputs, "XWAYLAND0" and on.
  bool Xwayland() const { return xwayland_; }

  // For a raw X event SDL passed on (SDL_SYSWMEVENT) that is a left-button press or release:
  // true, with *down saying which.
  bool LeftButton(const SDL_Event& event, bool* down) const;
  // The keys the X server holds down now, as SDL key codes: printable ASCII, Escape, Backspace,
  // Tab, Return, Delete, Page Up and Down, F1; others are left out.
  std::vector<int> HeldKeys() const;
  // For a raw X event that is a key's release: true, with the key as HeldKeys names it (-1 for a
  // key it leaves out).
  bool KeyReleased(const SDL_Event& event, int* key) const;
  // From then on, until Detach, keeps the pointer positions of the XInput 2 motion events that
  // SDL passes on: their data lives only while SDL hands the event to its watchers.
  void WatchPointer();
  void Detach();
  // For a raw X motion or crossing event: true, with the pointer's position on the screen. With
  // no button held it is kept inside the window of that size, as SDL keeps its own positions:
  // leaving the window gives its edge, and the way back in is one jump. Takes the events in the
  // order SDL queued them. *crossing tells an entry or exit from a motion.
  bool PointerPosition(const SDL_Event& event, int width, int height, std::int64_t* x,
                       std::int64_t* y, bool* crossing);
  // False only when neither X nor SDL holds an event not yet dispatched.
  bool EventsPending() const;
  // Sleeps until the X server sends something or timeout_ms (at least 1) have passed; at once
  // when events are already waiting.
  void Wait(int timeout_ms) const;

 private:
  struct RawPointer {
    int x = 0, y = 0;            // in the window
    int root_x = 0, root_y = 0;  // on the screen
    bool button_held = false;
    bool known = false;
  };
  static int Watch(void* self, SDL_Event* event);

  void* display_ = nullptr;  // Display*
  bool xwayland_ = false;
  int xinput_opcode_ = -1;
  bool watching_ = false;
  std::deque<RawPointer> xinput_motion_;  // watched, not yet dispatched
};

}  // namespace platform
