#pragma once

// The desktop window on SDL2: the game's input from its events, and its picture.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "backends/sdl/sdl_window_x11.h"
#include "platform/polled_input.h"
#include "platform/rect.h"
#include "platform/screen.h"
#include "platform/window_scale.h"

struct SDL_Surface;
struct SDL_Window;
union SDL_Event;

namespace platform {

// The game's one window: a fixed-size client area captioned with the application title, the polled
// input of the mouse and keyboard, and presentation of finished frames. Owns SDL's video and
// timer subsystems while it lives; only one may be open at a time.
class SdlWindow final : public PolledInput, public Screen {
 public:
  // Opens the window centred on the screen, clears it to black and shows it. Gives nullptr and
  // SDL's reason in *error when SDL cannot open it.
  // With a scale N the window is N times the size: each canvas pixel is an N x N block, and the
  // input reports game pixels (see InputState). kAutoScale picks the largest N whose window fits
  // 80 % of the screen's height. An N too large for the screen's usable area gives way to the
  // largest that fits, and Scale() then says which.
  // Native Wayland (SDL_VIDEODRIVER=wayland) may be unable to show the window. The window then
  // opens through XWayland instead and says so in Notice().
  static std::unique_ptr<SdlWindow> Open(int width, int height, std::string* error, int scale = 1);
  int Scale() const { return scale_; }
  // The screen's usable area the scale was chosen for, 0 x 0 when SDL did not say.
  int ScreenWidth() const { return screen_w_; }
  int ScreenHeight() const { return screen_h_; }
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  void MoveMouse(int x, int y) override;

  // Only the pixels inside `changed` are looked at, compared with the frame on show and those
  // that differ uploaded; outside, the frame on show stays as it is, whatever the canvas holds
  // there. A frame with nothing changed is not uploaded at all; exposure repaints it.
  void Present(const Canvas& canvas, std::span<const Rect> changed) override;
  // Row-major 0x00RRGGBB pixels, Canvas::kWidth * Canvas::kHeight of them. The picture keeps its
  // size in the window's top-left corner whatever size the window has been given: the part that
  // fits is shown, the rest of a larger window is black.
  void Present(const std::uint32_t* pixels, std::span<const Rect> changed);
  // A frame that may differ anywhere.
  void Present(const std::uint32_t* pixels);
  // Shows the last presented frame again without uploading it anew, unless the window surface
  // is a new one.
  void Reshow();
  // Frames uploaded so far: presents minus the ones skipped as unchanged inside their rectangles.
  std::uint64_t Uploads() const { return uploads_; }

  // Dispatches every pending event.
  void PumpEvents();
  // Blocks until an event arrives or timeout_ms have passed, then dispatches what is pending.
  void WaitEvents(int timeout_ms);
  void HandleEvent(const SDL_Event& event);

  SDL_Window* Handle() const { return window_; }
  // What the player should know about how the window was opened (native Wayland given up for
  // XWayland), or empty.
  const std::string& Notice() const { return notice_; }

 private:
  SdlWindow() = default;
  void TakeInEvents() override { PumpEvents(); }
  // In full: SDL turns SIGTERM and SIGINT into a close request only when it pumps.
  void TakeInCloseEvents() override { Dispatch(); }
  static std::unique_ptr<SdlWindow> OpenOnce(int width, int height, std::string* error, int scale);
  // Pumps SDL and handles everything it queued.
  void Dispatch();
  // Tells the input state which keys SDL holds down as the window gains focus.
  void MarkKeysHeld();
  // The window surface, holding the last frame presented, or nullptr when SDL has none. Repaints
  // it whole and sets *repainted when it is a new surface or a repaint is due.
  SDL_Surface* SurfaceWithFrame(bool* repainted);
  // Copies that part of the frame into the surface, enlarged by the scale.
  Rect CopyRect(SDL_Surface* surface, const Rect& r);
  Rect SurfaceInCanvas(const SDL_Surface* surface) const;

  SDL_Window* window_ = nullptr;
  std::uint32_t window_id_ = 0;

  int scale_ = 1;
  int screen_w_ = 0;
  int screen_h_ = 0;
  X11Connection x11_;
  // Wayland does not let a program move the pointer: natively SDL cannot, and XWayland moves
  // only its own idea of the pointer, which the compositor's next motion puts back.
  bool warp_ignored_ = false;
  // Pointer positions taken from the raw X events on the screen instead of SDL's in the window:
  // XWayland's window manager places the window anew after it is shown, and SDL, which neither
  // hears of that move nor of its own real position, then reports a still pointer as moved.
  bool screen_positions_ = false;
  bool pointer_known_ = false;  // a motion event has come since the window was shown
  std::string notice_;

  // The frame on show, canvas-sized: what presents are compared with and what repaints draw.
  // The window surface is not enough: a size change replaces it with an empty one of another
  // size, and the game presents nothing new while its state stays.
  std::vector<std::uint32_t> frame_;
  // The surface frame_ was last drawn into whole, and its size; SDL may reuse the address.
  SDL_Surface* painted_ = nullptr;
  int painted_w_ = 0;
  int painted_h_ = 0;
  bool repaint_ = true;
  std::uint64_t uploads_ = 0;
};

}  // namespace platform
