#include "platform/sdl_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/app_title.h"
#include "platform/canvas.h"

namespace platform {

namespace {

constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_TIMER;

// The game names keys by their ASCII code with letters in upper case; SDL's key codes below 128
// are ASCII with letters in lower case.
int GameKeyCode(SDL_Keycode key) {
  if (key < 0 || key >= 128) return -1;
  if (key >= 'a' && key <= 'z') return key - 'a' + 'A';
  return key;
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::Open(int width, int height, std::string* error) {
  // X11 drops a press that comes within 10 ms of the window gaining focus unless told not to.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Positions outside the window must keep coming while a button is held.
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "1");
  // Joystick or sensor subsystems would turn SDL's event wait into a 1 ms polling loop.
  if (SDL_InitSubSystem(kSubsystems) != 0) {
    if (error) *error = std::string("cannot start SDL video: ") + SDL_GetError();
    return nullptr;
  }
  // With no display to reach SDL falls back to a driver that shows nothing; the game would then
  // run unseen and beyond the player's reach. Only take it when asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
      !SDL_getenv("SDL_VIDEODRIVER")) {
    SDL_QuitSubSystem(kSubsystems);
    if (error) *error = "no display to show the window on (is DISPLAY set?)";
    return nullptr;
  }
  std::unique_ptr<SdlWindow> self(new SdlWindow);
  self->frame_.assign(std::size_t{Canvas::kWidth} * Canvas::kHeight, 0);
  auto fail = [&](const char* what) {
    if (error) *error = std::string(what) + ": " + SDL_GetError();
    return nullptr;  // the destructor gives back what was made so far
  };
  self->window_ = SDL_CreateWindow(AppTitle().c_str(), SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_HIDDEN);
  if (!self->window_) return fail("cannot open the window");
  self->window_id_ = SDL_GetWindowID(self->window_);

  // Frames go through the window surface, which SDL shows with X shared-memory images: no GL, no
  // vertical retrace. Left to itself SDL backs the surface with a GL texture instead, which under
  // a software GL costs several times the CPU per frame.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  bool painted = false;
  if (!self->SurfaceWithFrame(&painted)) return fail("cannot get the window surface");
#if defined(SDL_VIDEO_DRIVER_X11)
  // On X11 the left button is read from the server's own events. SDL 2.26 keeps a button held
  // when it is released outside the window after a switch to another program, and then drops
  // the next press in the window: that click would be lost.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(self->window_, &info) && info.subsystem == SDL_SYSWM_X11) {
    self->x11_buttons_ = true;
    self->x_display_ = info.info.x11.display;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  }
#endif
  SDL_ShowWindow(self->window_);
  self->Reshow();

  // Start measuring motion from wherever the pointer already is.
  int gx = 0, gy = 0, wx = 0, wy = 0;
  SDL_GetGlobalMouseState(&gx, &gy);
  SDL_GetWindowPosition(self->window_, &wx, &wy);
  self->pointer_x_ = self->reference_x_ = gx - wx;
  self->pointer_y_ = self->reference_y_ = gy - wy;
  return self;
}

SdlWindow::~SdlWindow() {
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(kSubsystems);
}

void SdlWindow::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
      // Absolute positions: xrel restarts at 0 when the pointer re-enters, losing the jump.
      if (event.motion.windowID == window_id_) {
        pointer_x_ = event.motion.x;
        pointer_y_ = event.motion.y;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (!x11_buttons_ && event.button.button == SDL_BUTTON_LEFT) LeftButton(true);
      break;
    case SDL_MOUSEBUTTONUP:
      if (!x11_buttons_ && event.button.button == SDL_BUTTON_LEFT) LeftButton(false);
      break;
#if defined(SDL_VIDEO_DRIVER_X11)
    case SDL_SYSWMEVENT:
      if (x11_buttons_ && event.syswm.msg && event.syswm.msg->subsystem == SDL_SYSWM_X11) {
        const XEvent& x = event.syswm.msg->msg.x11.event;
        if ((x.type == ButtonPress || x.type == ButtonRelease) && x.xbutton.button == Button1) {
          LeftButton(x.type == ButtonPress);
        }
      }
      break;
#endif
    case SDL_KEYDOWN:
      if (!event.key.repeat) {
        int code = GameKeyCode(event.key.keysym.sym);
        if (code >= 0) ++key_hits_[code];
      }
      break;
    case SDL_QUIT:
      close_requested_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.windowID != window_id_) break;
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          close_requested_ = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
          ClearFocusState();
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          Reshow();
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // SDL makes a new, empty surface for a new size, and a smaller window shows no
          // exposure: repaint now, the frame loop may present nothing new for a long time.
          repaint_ = true;
          Reshow();
          break;
      }
      break;
  }
}

void SdlWindow::LeftButton(bool down) {
  if (down && !left_held_) ++left_presses_;
  left_held_ = down;
}

void SdlWindow::ClearFocusState() {
  left_held_ = false;
  left_presses_ = 0;
  std::fill(std::begin(key_hits_), std::end(key_hits_), 0);
}

void SdlWindow::PumpEvents() {
#if defined(SDL_VIDEO_DRIVER_X11)
  // SDL's pump reads the X socket several times even when nothing came, and every query pumps.
  // When X and SDL hold nothing, there is nothing to dispatch; the close query and the wait pump
  // in full every frame (signals, SDL's deferred focus changes).
  if (x_display_ && !EventsPending()) return;
#endif
  Dispatch();
}

void SdlWindow::Dispatch() {
  // One pump, then take what it queued: each SDL_PollEvent would pump again.
  SDL_PumpEvents();
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    HandleEvent(event);
  }
}

bool SdlWindow::EventsPending() const {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!x_display_) return true;
  Display* display = static_cast<Display*>(x_display_);
  // Events Xlib has already read (say while waiting for a reply) are not on the socket any more.
  if (QLength(display) > 0 || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
  pollfd connection{ConnectionNumber(display), POLLIN, 0};
  return poll(&connection, 1, 0) != 0;
#else
  return true;
#endif
}

void SdlWindow::WaitEvents(int timeout_ms) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (x_display_) {
    // SDL's own wait goes round its X polling several times for each X event, and a moving
    // pointer brings a few every frame. Sleep on the connection instead, then pump once.
    Display* display = static_cast<Display*>(x_display_);
    if (QLength(display) == 0 && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
      pollfd connection{ConnectionNumber(display), POLLIN, 0};
      poll(&connection, 1, std::max(timeout_ms, 1));
    }
    Dispatch();
    return;
  }
#endif
  SDL_Event event;
  // Never without an event: SDL 2.26 then loses every other later poll.
  if (SDL_WaitEventTimeout(&event, std::max(timeout_ms, 1))) {
    HandleEvent(event);
    PumpEvents();
  }
}

int SdlWindow::MotionX() {
  PumpEvents();
  const int motion = PointerMotion(pointer_x_, reference_x_);
  reference_x_ = pointer_x_;
  return motion;
}

int SdlWindow::MotionY() {
  PumpEvents();
  const int motion = PointerMotion(pointer_y_, reference_y_);
  reference_y_ = pointer_y_;
  return motion;
}

int SdlWindow::LeftPresses() {
  PumpEvents();
  return std::exchange(left_presses_, 0);
}

void SdlWindow::MoveMouse(int x, int y) {
  // X carries window coordinates in 16 bits: a far-off target would wrap round to some point
  // inside the window, where clamped it goes to the screen's edge as far as it can.
  SDL_WarpMouseInWindow(window_, std::clamp(x, -32768, 32767), std::clamp(y, -32768, 32767));
  // The warp syncs with the X server, so the motion it caused and any motion queued before it
  // already wait in Xlib. Take them in now and then record the target: the warp's own event only
  // confirms it, but an older one, or the clamped motion of a warp out of the window, would
  // otherwise show up as motion in the next sample.
  PumpEvents();
  pointer_x_ = reference_x_ = x;
  pointer_y_ = reference_y_ = y;
}

void SdlWindow::DiscardMouse() {
  PumpEvents();
  left_held_ = false;
  left_presses_ = 0;
}

int SdlWindow::KeyHits(int key_code) {
  PumpEvents();
  if (key_code < 0 || key_code >= 128) return 0;
  return std::exchange(key_hits_[key_code], 0);
}

int SdlWindow::CloseRequested() {
  // In full: SDL turns SIGTERM and SIGINT into a close request only when it pumps.
  Dispatch();
  return std::exchange(close_requested_, false) ? 1 : 0;
}

void SdlWindow::Present(const Canvas& canvas, std::span<const Rect>) {
  Present(canvas.Pixels());
}

void SdlWindow::Present(const std::uint32_t* pixels) {
  // Most frames of a puzzle repeat the one before, and a moving line changes a few rows. Compare
  // with the frame on show row by row, copy the rows that differ and hand the X server only the
  // runs of changed rows.
  constexpr int kJoinGap = 8;  // fewer, larger images: a gap this small costs less than a call
  constexpr std::size_t kRowBytes = std::size_t{Canvas::kWidth} * 4;
  std::vector<SDL_Rect> runs;
  for (int y = 0; y < Canvas::kHeight; ++y) {
    const std::uint32_t* src = pixels + std::size_t(y) * Canvas::kWidth;
    std::uint32_t* dst = frame_.data() + std::size_t(y) * Canvas::kWidth;
    if (std::memcmp(dst, src, kRowBytes) == 0) continue;
    std::memcpy(dst, src, kRowBytes);
    if (!runs.empty() && y - (runs.back().y + runs.back().h) <= kJoinGap) {
      runs.back().h = y + 1 - runs.back().y;
    } else {
      runs.push_back({0, y, Canvas::kWidth, 1});
    }
  }
  if (!runs.empty()) ++uploads_;
  bool repainted = false;
  SDL_Surface* surface = SurfaceWithFrame(&repainted);
  if (!surface || repainted || runs.empty()) return;
  // Only what lies inside the surface: the picture is cut off where the window is smaller.
  std::size_t kept = 0;
  for (SDL_Rect run : runs) {
    run.w = std::min(run.w, surface->w);
    run.h = std::min(run.y + run.h, surface->h) - run.y;
    if (run.w > 0 && run.h > 0) runs[kept++] = run;
  }
  runs.resize(kept);
  if (runs.empty()) return;
  for (const SDL_Rect& run : runs) CopyRows(surface, run.y, run.h);
  SDL_UpdateWindowSurfaceRects(window_, runs.data(), static_cast<int>(runs.size()));
}

SDL_Surface* SdlWindow::SurfaceWithFrame(bool* repainted) {
  // A new size gives a new surface, and SDL makes it at its next pump, which may come before the
  // size-change event is dispatched here: the surface itself tells.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) {
    repaint_ = true;  // whatever SDL gives next has missed the frames presented meanwhile
    return nullptr;
  }
  if (!repaint_ && surface == painted_ && surface->w == painted_w_ && surface->h == painted_h_) {
    return surface;
  }
  // Black beyond the picture, where the window was made larger than asked.
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  CopyRows(surface, 0, std::min(surface->h, Canvas::kHeight));
  SDL_UpdateWindowSurface(window_);
  painted_ = surface;
  painted_w_ = surface->w;
  painted_h_ = surface->h;
  repaint_ = false;
  *repainted = true;
  return surface;
}

// Rows y .. y + h - 1 of the frame, as far as the surface is wide; they must exist in it.
void SdlWindow::CopyRows(SDL_Surface* surface, int y, int h) {
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  const int w = std::min(surface->w, Canvas::kWidth);
  const std::uint32_t* src = frame_.data() + std::size_t(y) * Canvas::kWidth;
  auto* dst = static_cast<unsigned char*>(surface->pixels) + std::size_t(y) * surface->pitch;
  if (surface->format->format == SDL_PIXELFORMAT_XRGB8888) {
    for (int row = 0; row < h; ++row) {
      std::memcpy(dst + std::size_t(row) * surface->pitch, src + std::size_t(row) * Canvas::kWidth,
                  std::size_t(w) * 4);
    }
  } else {
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_XRGB8888, src, Canvas::kWidth * 4,
                      surface->format->format, dst, surface->pitch);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

// The surface keeps the last frame, so showing it again costs no copy.
void SdlWindow::Reshow() {
  bool repainted = false;
  if (SurfaceWithFrame(&repainted) && !repainted) SDL_UpdateWindowSurface(window_);
}

}  // namespace platform
