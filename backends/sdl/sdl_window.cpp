// The desktop window on SDL2: the game's input from its events, and its picture.

#include "backends/sdl/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "backends/sdl/app_title.h"
#include "platform/canvas.h"

namespace platform {

namespace {

constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_TIMER;

// The game names keys by their ASCII code with letters in upper case; SDL's key codes below 128
// are ASCII with letters in lower case, by the letter the layout types.
int GameKeyCode(SDL_Keycode key) {
  switch (key) {
    case SDLK_PAGEUP:
      return platform::kKeyPageUp;
    case SDLK_PAGEDOWN:
      return platform::kKeyPageDown;
    case SDLK_F1:
      return platform::kKeyF1;
    default:
      break;
  }
  if (key < 0 || key >= 128) return -1;
  if (key >= 'a' && key <= 'z') return key - 'a' + 'A';
  return key;
}

int GameModifiers(Uint16 mod) {
  return ((mod & KMOD_CTRL) ? platform::kCtrl : 0) | ((mod & KMOD_SHIFT) ? platform::kShift : 0);
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::Open(int width, int height, std::string* error, int scale) {
  std::string why;
  std::unique_ptr<SdlWindow> self = OpenOnce(width, height, &why, scale);
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (!self && asked && SDL_strcasecmp(asked, "wayland") == 0 && SDL_getenv("DISPLAY")) {
    // SDL 2 backs a native Wayland window's surface with GL only, which a system without EGL
    // lacks. XWayland shows the game on the same desktop.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    std::string x11_why;
    self = OpenOnce(width, height, &x11_why, scale);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (self) {
      self->notice_ =
          "native Wayland cannot show the window (" + why + "); playing through XWayland";
    } else {
      why += "; through XWayland: " + x11_why;
    }
  }
  if (!self && error) *error = why;
  return self;
}

std::unique_ptr<SdlWindow> SdlWindow::OpenOnce(int width, int height, std::string* error,
                                               int scale) {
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
  // SDL centres the window on the first display, so that is the screen it opens on.
  SDL_Rect screen{}, usable{};
  if (SDL_GetDisplayBounds(0, &screen) != 0) screen = {};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = screen;
  const int size = std::max(width, height);
  std::unique_ptr<SdlWindow> self(new SdlWindow);
  self->scale_ = scale == kAutoScale ? AutoScale(size, screen.h)
                                     : FittingScale(scale, size, usable.w, usable.h);
  self->screen_w_ = usable.w;
  self->screen_h_ = usable.h;
  self->state_ = InputState(self->scale_);
  self->frame_.assign(std::size_t{Canvas::kWidth} * Canvas::kHeight, 0);
  auto fail = [&](const char* what) {
    const char* reason = SDL_GetError();
    if (error) *error = std::string(what) + (*reason ? std::string(": ") + reason : "");
    return nullptr;  // the destructor gives back what was made so far
  };
  self->window_ =
      SDL_CreateWindow(AppTitle().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       width * self->scale_, height * self->scale_, SDL_WINDOW_HIDDEN);
  if (!self->window_) return fail("cannot open the window");
  self->window_id_ = SDL_GetWindowID(self->window_);

  // Frames go through the window surface, which SDL shows with X shared-memory images: no GL, no
  // vertical retrace. Left to itself SDL backs the surface with a GL texture instead, which under
  // a software GL costs several times the CPU per frame. SDL's Wayland driver has no surface of
  // its own and needs that texture.
  const bool wayland = SDL_strcmp(driver ? driver : "", "wayland") == 0;
  if (wayland) {
    SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
  } else {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  bool painted = false;
  if (!self->SurfaceWithFrame(&painted)) return fail("cannot get the window surface");
  self->x11_.Attach(self->window_);
  self->warp_ignored_ = wayland || self->x11_.Xwayland();
  self->screen_positions_ = self->x11_.Xwayland();
  if (self->screen_positions_) self->x11_.WatchPointer();
  SDL_ShowWindow(self->window_);
  self->Reshow();

  // Start measuring motion from wherever the pointer already is.
  int gx = 0, gy = 0, wx = 0, wy = 0;
  SDL_GetGlobalMouseState(&gx, &gy);
  SDL_GetWindowPosition(self->window_, &wx, &wy);
  self->state_.WarpTo((gx - wx) / self->scale_, (gy - wy) / self->scale_);
  return self;
}

SdlWindow::~SdlWindow() {
  x11_.Detach();
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(kSubsystems);
}

void SdlWindow::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
      // Absolute positions: xrel restarts at 0 when the pointer re-enters, losing the jump.
      if (event.motion.windowID == window_id_ && !screen_positions_) {
        state_.PointerAt(event.motion.x, event.motion.y);
      }
      break;
    // With X at hand the left button comes from the X server's events (see sdl_window_x11.h).
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (!x11_.Attached() && event.button.button == SDL_BUTTON_LEFT) {
        state_.LeftButton(event.type == SDL_MOUSEBUTTONDOWN);
      }
      break;
    case SDL_SYSWMEVENT: {
      bool down = false;
      if (x11_.LeftButton(event, &down)) state_.LeftButton(down);
      if (int key = 0; x11_.KeyReleased(event, &key)) state_.KeyUp(GameKeyCode(key));
      std::int64_t x = 0, y = 0;
      bool crossing = false;
      int w = 0, h = 0;
      if (screen_positions_) SDL_GetWindowSize(window_, &w, &h);
      if (screen_positions_ && x11_.PointerPosition(event, w, h, &x, &y, &crossing)) {
        // A window shown under the pointer gets an entry at XWayland's last idea of the pointer,
        // which the compositor's motion then corrects; before that nothing is known.
        if (!crossing) pointer_known_ = true;
        if (pointer_known_) state_.PointerAt(x, y);
      }
      break;
    }
    case SDL_KEYDOWN:
      if (!event.key.repeat) {
        state_.KeyDown(GameKeyCode(event.key.keysym.sym), GameModifiers(event.key.keysym.mod));
      }
      break;
    case SDL_KEYUP:
      state_.KeyUp(GameKeyCode(event.key.keysym.sym));
      break;
    case SDL_QUIT:
      state_.CloseRequest();
      break;
    case SDL_WINDOWEVENT:
      if (event.window.windowID != window_id_) break;
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          state_.CloseRequest();
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          state_.FocusChanged();
          // A key held down since another window had the keyboard comes back as key-downs of its
          // own, which are no press made here.
          MarkKeysHeld();
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // SDL keeps a button held through a release it did not see.
          state_.FocusChanged();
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

void SdlWindow::MarkKeysHeld() {
  // On X the server's own key state: SDL forgets the keys at a focus loss and learns a key held
  // since then only from its first auto-repeat, which it takes for a new press.
  if (x11_.Attached()) {
    for (const int key : x11_.HeldKeys()) state_.KeyHeldOnFocus(GameKeyCode(key));
    return;
  }
  int count = 0;
  const Uint8* held = SDL_GetKeyboardState(&count);
  for (int scancode = 0; held && scancode < count; ++scancode) {
    if (!held[scancode]) continue;
    state_.KeyHeldOnFocus(GameKeyCode(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode))));
  }
}

void SdlWindow::PumpEvents() {
  // SDL's pump reads the X socket several times even when nothing came, and every query pumps.
  // When X and SDL hold nothing, there is nothing to dispatch; the close query and the wait pump
  // in full every frame (signals, SDL's deferred focus changes).
  if (x11_.Attached() && !x11_.EventsPending()) return;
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

void SdlWindow::WaitEvents(int timeout_ms) {
  if (x11_.Attached()) {
    x11_.Wait(timeout_ms);
    Dispatch();
    return;
  }
  SDL_Event event;
  // Never without an event: SDL 2.26 then loses every other later poll.
  if (SDL_WaitEventTimeout(&event, std::max(timeout_ms, 1))) {
    HandleEvent(event);
    PumpEvents();
  }
}

void SdlWindow::MoveMouse(int x, int y) {
  if (warp_ignored_) {
    // The pointer stays where the player left it and the lines start on their starts all the
    // same: motion counts from the pointer's own position. Away from the window that position is
    // stale until the pointer comes in, and its entry is no motion.
    PumpEvents();
    if (SDL_GetMouseFocus() == window_ && (pointer_known_ || !screen_positions_)) {
      state_.MeasureFromHere();
    } else {
      state_.MeasureFromNextPosition();
    }
    return;
  }
  // X carries window coordinates in 16 bits: a far-off target would wrap round to some point
  // inside the window, where clamped it goes to the screen's edge as far as it can.
  auto in16 = [&](int v) {
    return static_cast<int>(std::clamp<std::int64_t>(state_.WindowPosition(v), -32768, 32767));
  };
  SDL_WarpMouseInWindow(window_, in16(x), in16(y));
  // The warp syncs with the X server, so the motion it caused and any motion queued before it
  // already wait in Xlib. Take them in now and then record the target: the warp's own event only
  // confirms it, but an older one, or the clamped motion of a warp out of the window, would
  // otherwise show up as motion in the next sample.
  PumpEvents();
  state_.WarpTo(x, y);
}

void SdlWindow::Present(const Canvas& canvas, std::span<const Rect> changed) {
  Present(canvas.Pixels(), changed);
}

void SdlWindow::Present(const std::uint32_t* pixels) {
  const Rect all = Canvas::FullCanvas();
  Present(pixels, {&all, 1});
}

void SdlWindow::Present(const std::uint32_t* pixels, std::span<const Rect> changed) {
  // Most frames of a puzzle repeat the one before, and a moving line changes a few rows. Compare
  // each changed rectangle with the copy of the frame on show row by row, copy the rows that
  // differ and hand the X server only the runs of changed rows. The copy, not the window
  // surface: that can be another size than the canvas.
  constexpr int kJoinGap = 8;  // fewer, larger images: a gap this small costs less than a call
  std::vector<Rect> runs;
  for (const Rect& rect : changed) {
    const Rect in = Intersect(rect, Canvas::FullCanvas());
    if (in.Empty()) continue;
    const std::size_t first = runs.size(), bytes = std::size_t(in.w) * 4;
    for (int y = in.y; y < in.Bottom(); ++y) {
      const std::size_t at = std::size_t(y) * Canvas::kWidth + std::size_t(in.x);
      if (std::memcmp(frame_.data() + at, pixels + at, bytes) == 0) continue;
      std::memcpy(frame_.data() + at, pixels + at, bytes);
      if (runs.size() > first && y - runs.back().Bottom() <= kJoinGap) {
        runs.back().h = y + 1 - runs.back().y;
      } else {
        runs.push_back({in.x, y, in.w, 1});
      }
    }
  }
  if (!runs.empty()) ++uploads_;
  bool repainted = false;
  SDL_Surface* surface = SurfaceWithFrame(&repainted);
  if (!surface || repainted || runs.empty()) return;
  // Only what lies inside the surface: the picture is cut off where the window is smaller.
  std::vector<SDL_Rect> shown;
  shown.reserve(runs.size());
  for (const Rect& run : runs) {
    const Rect on = Intersect(run, SurfaceInCanvas(surface));
    if (on.Empty()) continue;
    const Rect blocks = CopyRect(surface, on);
    shown.push_back({blocks.x, blocks.y, blocks.w, blocks.h});
  }
  if (shown.empty()) return;
  SDL_UpdateWindowSurfaceRects(window_, shown.data(), static_cast<int>(shown.size()));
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
  CopyRect(surface, Intersect(Canvas::FullCanvas(), SurfaceInCanvas(surface)));
  SDL_UpdateWindowSurface(window_);
  painted_ = surface;
  painted_w_ = surface->w;
  painted_h_ = surface->h;
  repaint_ = false;
  *repainted = true;
  return surface;
}

// The canvas pixels that show, whole or in part, on the surface.
Rect SdlWindow::SurfaceInCanvas(const SDL_Surface* surface) const {
  return {0, 0, (surface->w + scale_ - 1) / scale_, (surface->h + scale_ - 1) / scale_};
}

// The rectangle must lie inside both the canvas and SurfaceInCanvas. Each canvas pixel becomes a
// block of scale x scale surface pixels, cut at the surface's edge; gives the surface pixels
// written.
Rect SdlWindow::CopyRect(SDL_Surface* surface, const Rect& r) {
  const Rect out = Intersect({r.x * scale_, r.y * scale_, r.w * scale_, r.h * scale_},
                             {0, 0, surface->w, surface->h});
  if (out.Empty()) return {};
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return {};
  auto* dst = static_cast<unsigned char*>(surface->pixels) + std::size_t(out.y) * surface->pitch +
              std::size_t(out.x) * surface->format->BytesPerPixel;
  const bool direct = surface->format->format == SDL_PIXELFORMAT_XRGB8888;
  if (scale_ == 1) {
    const std::uint32_t* src = frame_.data() + std::size_t(r.y) * Canvas::kWidth + r.x;
    if (direct) {
      for (int row = 0; row < out.h; ++row) {
        std::memcpy(dst + std::size_t(row) * surface->pitch,
                    src + std::size_t(row) * Canvas::kWidth, std::size_t(out.w) * 4);
      }
    } else {
      SDL_ConvertPixels(out.w, out.h, SDL_PIXELFORMAT_XRGB8888, src, Canvas::kWidth * 4,
                        surface->format->format, dst, surface->pitch);
    }
  } else {
    // One enlarged row, then as many copies of it as the block is high.
    std::vector<std::uint32_t> wide(std::size_t(out.w));
    for (int row = 0; row < out.h; ++row) {
      const int y = out.y + row;
      if (row == 0 || y % scale_ == 0) {
        const std::uint32_t* src = frame_.data() + std::size_t(y / scale_) * Canvas::kWidth;
        for (int i = 0; i < out.w; ++i) wide[std::size_t(i)] = src[(out.x + i) / scale_];
      }
      unsigned char* line = dst + std::size_t(row) * surface->pitch;
      if (direct) {
        std::memcpy(line, wide.data(), wide.size() * 4);
      } else {
        SDL_ConvertPixels(out.w, 1, SDL_PIXELFORMAT_XRGB8888, wide.data(), out.w * 4,
                          surface->format->format, line, surface->pitch);
      }
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  return out;
}

// The surface keeps the last frame, so showing it again costs no copy.
void SdlWindow::Reshow() {
  bool repainted = false;
  if (SurfaceWithFrame(&repainted) && !repainted) SDL_UpdateWindowSurface(window_);
}

}  // namespace platform
