#pragma once

// A real game window under X, with a log of every event SDL queues for it so that a test can wait
// for xdotool's input to have arrived instead of sleeping for a guessed time.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backends/sdl/app_title.h"
#include "backends/sdl/sdl_window.h"
#include "platform/rect.h"
#include "x_client.h"

namespace xtest {

// A canvas-sized frame that differs from seed to seed in nearly every pixel.
inline std::vector<std::uint32_t> Pattern(std::uint32_t seed) {
  std::vector<std::uint32_t> pixels(std::size_t{640} * 640);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = (std::uint32_t(i) * 2654435761u ^ seed * 40503u) & 0xFFFFFF;
  }
  return pixels;
}

// Changes every pixel of the frame inside the rectangle, which lies on the canvas.
inline void Change(std::vector<std::uint32_t>& frame, const platform::Rect& r) {
  for (int y = r.y; y < r.Bottom(); ++y) {
    for (int x = r.x; x < r.Right(); ++x) frame[std::size_t(y) * 640 + std::size_t(x)] ^= 0x5A5A5A;
  }
}

class WindowFixture {
 protected:
  void OpenWindow(int scale = 1) {
    ASSERT_TRUE(x_.ok()) << "no X display: run the window tests under tools/with-xvfb";
    platform::SetAppTitle("Skerrilan");
    std::string error;
    window_ = platform::SdlWindow::Open(640, 640, &error, scale);
    ASSERT_TRUE(window_) << error;
    SDL_AddEventWatch(&Record, this);
    xwindow_ = XWindowOf(window_->Handle());
    ASSERT_NE(xwindow_, 0u);
    area_ = x_.ClientArea(xwindow_);
    // The window gains focus a moment after it shows, and that clears the counts: let it come
    // before any test input does.
    ASSERT_TRUE(WaitFor([&] { return SDL_GetKeyboardFocus() == window_->Handle(); }))
        << "the window never gained focus";
    window_->PumpEvents();
  }

  void CloseWindow() {
    SDL_DelEventWatch(&Record, this);
    window_.reset();
  }

  // Pumps SDL until the condition holds or two seconds have passed.
  static bool WaitFor(const std::function<bool()>& condition) {
    const Uint64 deadline = SDL_GetTicks64() + 2000;
    for (;;) {
      SDL_PumpEvents();
      if (condition()) return true;
      if (SDL_GetTicks64() > deadline) return false;
      SDL_Delay(5);
    }
  }

  std::size_t Mark() const { return log_.size(); }

  // True once SDL has queued, since the mark, a motion event to window position (x, y).
  bool SawMotion(std::size_t mark, int x, int y) const {
    return Saw(mark, [&](const SDL_Event& e) {
      return e.type == SDL_MOUSEMOTION && e.motion.x == x && e.motion.y == y;
    });
  }
  bool WaitMotion(std::size_t mark, int x, int y) {
    return WaitFor([&] { return SawMotion(mark, x, y); });
  }
  int Count(std::size_t mark, const std::function<bool(const SDL_Event&)>& match) const {
    int n = 0;
    for (std::size_t i = mark; i < log_.size(); ++i) n += match(log_[i]) ? 1 : 0;
    return n;
  }
  bool Saw(std::size_t mark, const std::function<bool(const SDL_Event&)>& match) const {
    return Count(mark, match) > 0;
  }
  static bool IsWindowEvent(const SDL_Event& e, Uint8 which) {
    return e.type == SDL_WINDOWEVENT && e.window.event == which;
  }

  // Screen position of a window position, for xdotool.
  std::string At(int x, int y) const {
    return std::to_string(area_.x + x) + " " + std::to_string(area_.y + y);
  }

  // Puts the pointer on window position (x, y) and waits until the window knows it; then the
  // motion queries read 0 again.
  bool PlacePointer(int x, int y) {
    int px = 0, py = 0;
    x_.Pointer(&px, &py);
    const std::size_t mark = Mark();
    if (px != area_.x + x || py != area_.y + y) {
      if (!Xdo("mousemove " + At(x, y)) || !WaitMotion(mark, x, y)) return false;
    }
    window_->MotionX();
    window_->MotionY();
    return true;
  }

  XClient& x_ = SharedXClient();
  std::unique_ptr<platform::SdlWindow> window_;
  Window xwindow_ = 0;
  Rect area_;
  std::vector<SDL_Event> log_;

 private:
  static int Record(void* self, SDL_Event* event) {
    static_cast<WindowFixture*>(self)->log_.push_back(*event);
    return 0;
  }
};

}  // namespace xtest
