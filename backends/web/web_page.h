#pragma once

// The browser back end: the page's <canvas> is the screen, Pointer Lock motion and the keyboard
// are the polled input. Built with Emscripten's HTML5 API only.
//
// Supports: changed rectangles put on the canvas from the frame; motion while the pointer is
// captured, scaled from CSS pixels to the game's when the picture is shown at another size; a
// virtual pointer that MoveMouse places and the page draws over the picture; left presses; key
// hits by the game's codes; the release of the pointer (the browser's Escape) as an Escape hit.
// Does not support: a real pointer warp (a browser has none), motion before the pointer is
// captured, a close request from the page (leaving it is told to the front end instead).

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/input_state.h"
#include "platform/screen.h"

namespace platform {

class WebPage final : public Input, public Screen {
 public:
  // What the page tells the front end, from inside the browser's event handlers.
  struct Handlers {
    // A press on the picture while the pointer is free; the press is not one for the game. True
    // to capture the pointer.
    std::function<bool()> capture_click;
    // The pointer was captured (true) or released (false).
    std::function<void(bool)> captured;
    // The page is being left or hidden: what must last has to be stored now.
    std::function<void()> leaving;
  };

  // Listens on the <canvas> the CSS selector names, Canvas::kWidth x Canvas::kHeight pixels.
  WebPage(std::string selector, Handlers handlers);
  ~WebPage() override;
  WebPage(const WebPage&) = delete;
  WebPage& operator=(const WebPage&) = delete;

  int MotionX() override { return state_.TakeMotionX(); }
  int MotionY() override { return state_.TakeMotionY(); }
  int LeftPresses() override { return state_.TakeLeftPresses(); }
  void MoveMouse(int x, int y) override;
  void DiscardMouse() override { state_.DiscardMouse(); }
  int KeyHits(int key_code) override { return state_.TakeKeyHits(key_code); }
  int CloseRequested() override { return state_.TakeCloseRequest() ? 1 : 0; }

  void Present(const Canvas& canvas, std::span<const Rect> changed) override;

  bool Captured() const { return captured_; }
  // Rectangles put on the page so far.
  std::uint64_t Puts() const { return puts_; }

 private:
  struct Events;  // the browser's callbacks
  void MovedBy(long dx, long dy);
  void MeasureScale();
  void ShowPointer() const;

  std::string selector_;
  Handlers handlers_;
  InputState state_;
  bool captured_ = false;
  // Game pixels per CSS pixel of the picture as shown, and the motion short of a whole one.
  double scale_ = 1;
  double carry_x_ = 0, carry_y_ = 0;
  // The picture as the canvas takes it: 8-bit RGBA, opaque.
  std::vector<std::uint8_t> rgba_;
  std::uint64_t puts_ = 0;
};

}  // namespace platform
