// What the SDL window learns from X11 itself: XWayland, and pointer positions on the screen.

#include "backends/sdl/sdl_window_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#endif

namespace platform {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

bool IsXwayland(Display* display) {
  int opcode = 0, event = 0, error = 0;
  if (XQueryExtension(display, "XWAYLAND", &opcode, &event, &error)) return true;
  // XWayland 22 has no extension of its own yet; its RandR outputs carry its name.
  if (!XRRQueryExtension(display, &event, &error)) return false;
  XRRScreenResources* screen = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
  if (!screen) return false;
  bool found = false;
  for (int i = 0; i < screen->noutput && !found; ++i) {
    XRROutputInfo* output = XRRGetOutputInfo(display, screen, screen->outputs[i]);
    if (!output) continue;
    found = output->name && std::strncmp(output->name, "XWAYLAND", 8) == 0;
    XRRFreeOutputInfo(output);
  }
  XRRFreeScreenResources(screen);
  return found;
}

// The X event behind an event SDL passed on raw, or nullptr for any other.
const XEvent* RawXEvent(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg ||
      event.syswm.msg->subsystem != SDL_SYSWM_X11) {
    return nullptr;
  }
  return &event.syswm.msg->msg.x11.event;
}

// The key's symbol without modifiers as SDL's key code: printable ASCII as itself (letters in
// lower case), and the other keys the game reads.
int SdlKeyOf(Display* display, unsigned keycode) {
  const KeySym sym = XkbKeycodeToKeysym(display, static_cast<KeyCode>(keycode), 0, 0);
  switch (sym) {
    case XK_Escape:
      return SDLK_ESCAPE;
    case XK_BackSpace:
      return SDLK_BACKSPACE;
    case XK_Tab:
      return SDLK_TAB;
    case XK_Return:
      return SDLK_RETURN;
    case XK_Delete:
      return SDLK_DELETE;
    case XK_Prior:
      return SDLK_PAGEUP;
    case XK_Next:
      return SDLK_PAGEDOWN;
    case XK_F1:
      return SDLK_F1;
    default:
      break;
  }
  if (sym >= 0x20 && sym < 0x7F) return static_cast<int>(sym);
  return -1;
}

}  // namespace
#endif

bool X11Connection::Attach(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  // On X11 the left button is read from the server's own events. SDL 2.26 keeps a button held
  // when it is released outside the window after a switch to another program, and then drops
  // the next press in the window: that click would be lost.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    display_ = info.info.x11.display;
    xwayland_ = IsXwayland(info.info.x11.display);
    int event = 0, error = 0;
    if (!XQueryExtension(info.info.x11.display, "XInputExtension", &xinput_opcode_, &event,
                         &error)) {
      xinput_opcode_ = -1;
    }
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
  const XEvent* x = display_ ? RawXEvent(event) : nullptr;
  if (x && (x->type == ButtonPress || x->type == ButtonRelease) && x->xbutton.button == Button1) {
    *down = x->type == ButtonPress;
    return true;
  }
#else
  (void)event, (void)down;
#endif
  return false;
}

std::vector<int> X11Connection::HeldKeys() const {
  std::vector<int> keys;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!display_) return keys;
  Display* display = static_cast<Display*>(display_);
  char held[32] = {};
  XQueryKeymap(display, held);
  for (unsigned keycode = 8; keycode < 256; ++keycode) {
    if (!(held[keycode / 8] >> (keycode % 8) & 1)) continue;
    if (const int key = SdlKeyOf(display, keycode); key >= 0) keys.push_back(key);
  }
#endif
  return keys;
}

bool X11Connection::KeyReleased(const SDL_Event& event, int* key) const {
#if defined(SDL_VIDEO_DRIVER_X11)
  const XEvent* x = display_ ? RawXEvent(event) : nullptr;
  if (x && x->type == KeyRelease) {
    *key = SdlKeyOf(static_cast<Display*>(display_), x->xkey.keycode);
    return true;
  }
#else
  (void)event, (void)key;
#endif
  return false;
}

void X11Connection::WatchPointer() {
  if (!display_ || watching_) return;
  SDL_AddEventWatch(&X11Connection::Watch, this);
  watching_ = true;
}

void X11Connection::Detach() {
  if (watching_) SDL_DelEventWatch(&X11Connection::Watch, this);
  watching_ = false;
  display_ = nullptr;
  xinput_motion_.clear();
}

int X11Connection::Watch(void* self, SDL_Event* event) {
#if defined(SDL_VIDEO_DRIVER_X11)
  auto* x11 = static_cast<X11Connection*>(self);
  if (event->type != SDL_SYSWMEVENT || !event->syswm.msg ||
      event->syswm.msg->subsystem != SDL_SYSWM_X11) {
    return 1;
  }
  const XGenericEventCookie& cookie = event->syswm.msg->msg.x11.event.xcookie;
  // SDL reads the pointer's motion from XInput 2, which then takes the place of the core event.
  if (cookie.type == GenericEvent && cookie.extension == x11->xinput_opcode_ &&
      cookie.evtype == XI_Motion) {
    // Without its data (SDL could not read it) the event still takes its place in the order.
    RawPointer raw{};
    if (const auto* motion = static_cast<const XIDeviceEvent*>(cookie.data)) {
      raw.x = static_cast<int>(std::floor(motion->event_x));
      raw.y = static_cast<int>(std::floor(motion->event_y));
      raw.root_x = static_cast<int>(std::floor(motion->root_x));
      raw.root_y = static_cast<int>(std::floor(motion->root_y));
      for (int b = 1; b <= 5 && !raw.button_held; ++b) {
        raw.button_held = b < motion->buttons.mask_len * 8 && XIMaskIsSet(motion->buttons.mask, b);
      }
      raw.known = true;
    }
    x11->xinput_motion_.push_back(raw);
  }
#else
  (void)self, (void)event;
#endif
  return 1;
}

bool X11Connection::PointerPosition(const SDL_Event& event, int width, int height, std::int64_t* x,
                                    std::int64_t* y, bool* crossing) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const XEvent* raw_event = display_ ? RawXEvent(event) : nullptr;
  if (!raw_event) return false;
  const XEvent& e = *raw_event;
  // A held button grabs the pointer for the window, and positions go on outside it.
  constexpr unsigned kButtons = Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;
  RawPointer raw{};
  *crossing = e.type == EnterNotify || e.type == LeaveNotify;
  if (e.type == MotionNotify) {
    raw = {e.xmotion.x,
           e.xmotion.y,
           e.xmotion.x_root,
           e.xmotion.y_root,
           (e.xmotion.state & kButtons) != 0,
           true};
  } else if (e.type == EnterNotify || e.type == LeaveNotify) {
    raw = {e.xcrossing.x,
           e.xcrossing.y,
           e.xcrossing.x_root,
           e.xcrossing.y_root,
           (e.xcrossing.state & kButtons) != 0,
           true};
  } else if (e.type == GenericEvent && e.xcookie.extension == xinput_opcode_ &&
             e.xcookie.evtype == XI_Motion) {
    if (xinput_motion_.empty()) return false;
    raw = xinput_motion_.front();
    xinput_motion_.pop_front();
    if (!raw.known) return false;
  } else {
    return false;
  }
  const int cx = raw.button_held ? raw.x : std::clamp(raw.x, 0, std::max(width - 1, 0));
  const int cy = raw.button_held ? raw.y : std::clamp(raw.y, 0, std::max(height - 1, 0));
  *x = std::int64_t{raw.root_x} - raw.x + cx;
  *y = std::int64_t{raw.root_y} - raw.y + cy;
  return true;
#else
  (void)event, (void)width, (void)height, (void)x, (void)y, (void)crossing;
  return false;
#endif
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
