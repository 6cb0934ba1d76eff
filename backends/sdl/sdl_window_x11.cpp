#include "backends/sdl/sdl_window_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

#include <algorithm>

namespace platform {

bool X11Connection::Attach(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  // On X11 the left button is read from the server's own events. SDL 2.26 keeps a button held
  // when it is released outside the window after a switch to another program, and then drops
  // the next press in the window: that click would be lost.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    display_ = info.info.x11.display;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return true;
  }
#else
  (void)window;
#endif
  return false;
}

bool X11Connection::LeftButton(const SDL_Event& event, bool* down) const {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (display_ && event.type == SDL_SYSWMEVENT && event.syswm.msg &&
      event.syswm.msg->subsystem == SDL_SYSWM_X11) {
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if ((x.type == ButtonPress || x.type == ButtonRelease) && x.xbutton.button == Button1) {
      *down = x.type == ButtonPress;
      return true;
    }
  }
#else
  (void)event, (void)down;
#endif
  return false;
}

bool X11Connection::EventsPending() const {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!display_) return true;
  Display* display = static_cast<Display*>(display_);
  // Events Xlib has already read (say while waiting for a reply) are not on the socket any more.
  if (QLength(display) > 0 || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
  pollfd connection{ConnectionNumber(display), POLLIN, 0};
  return poll(&connection, 1, 0) != 0;
#else
  return true;
#endif
}

void X11Connection::Wait(int timeout_ms) const {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!display_) return;
  // SDL's own wait goes round its X polling several times for each X event, and a moving
  // pointer brings a few every frame. Sleep on the connection instead; the caller pumps once.
  Display* display = static_cast<Display*>(display_);
  if (QLength(display) == 0 && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, std::max(timeout_ms, 1));
  }
#else
  (void)timeout_ms;
#endif
}

}  // namespace platform
