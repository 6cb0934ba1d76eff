// The Windows game window: its client area, the mouse and keys from its messages, and presenting.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/polled_input.h"
#include "platform/rect.h"
#include "platform/screen.h"
#include "platform/window_scale.h"

namespace platform {

// The game's one window on Win32: a fixed client area, the polled input of the mouse and
// keyboard straight from the window's messages, and presentation of finished frames.
class Win32Window final : public PolledInput, public Screen {
 public:
  // Opens the window with its client area centred on the screen, cleared to black and shown.
  // Gives nullptr and the system's reason in *error when it cannot.
  // With a scale N each canvas pixel is an N x N block, and the input reports game pixels.
  // kAutoScale takes the monitor's DPI, capped by what fits 80 % of its height. An N whose
  // window, frame and all, is too large for the monitor's work area gives way to the largest
  // that fits, and Scale() then says which.
  static std::unique_ptr<Win32Window> Open(int width, int height, const std::wstring& caption,
                                           std::string* error, int scale = 1);
  ~Win32Window() override;
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  void MoveMouse(int x, int y) override;

  // Only the pixels inside `changed` are looked at; those boxes that differ from the frame on
  // show are sent to the window, nothing else.
  void Present(const Canvas& canvas, std::span<const Rect> changed) override;
  void Present(const std::uint32_t* pixels, std::span<const Rect> changed);
  std::uint64_t Uploads() const { return uploads_; }

  // Dispatches every pending message.
  void PumpMessages();
  // Blocks until a message arrives or timeout_ms have passed, then dispatches what is pending.
  void WaitMessages(int timeout_ms);
  HWND Handle() const { return hwnd_; }
  int Scale() const { return scale_; }
  // The room the monitor's work area leaves the client area, which the scale was chosen for.
  int ScreenWidth() const { return screen_w_; }
  int ScreenHeight() const { return screen_h_; }
  // Called with every message the window receives, before it is handled: tests wait on it for
  // their input to have arrived.
  void SetObserver(std::function<void(UINT, WPARAM, LPARAM)> observer) {
    observer_ = std::move(observer);
  }

 private:
  Win32Window() = default;
  void TakeInEvents() override { PumpMessages(); }
  static LRESULT CALLBACK Procedure(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT msg, WPARAM wparam, LPARAM lparam);
  // Sends that part of frame_ to the window's device context.
  void Blit(HDC dc, const Rect& r) const;

  HWND hwnd_ = nullptr;
  int scale_ = 1;
  int screen_w_ = 0;
  int screen_h_ = 0;
  std::vector<std::uint32_t> frame_;  // the frame on show, what WM_PAINT repaints
  std::uint64_t uploads_ = 0;
  std::function<void(UINT, WPARAM, LPARAM)> observer_;
};

// The game's key code for a virtual key: Escape, letters as capitals, digits; -1 for others.
int GameKeyCode(WPARAM virtual_key);

}  // namespace platform
