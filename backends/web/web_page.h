#pragma once

// The browser back end: the page's <canvas> is the screen; Pointer Lock motion, a finger on the
// picture and the keyboard are the polled input (their rules are PageInput's). Built with
// Emscripten's HTML5 API and a few listeners of the page's own.
//
// Supports: changed rectangles put on the canvas from the frame; motion while the pointer is
// captured or a finger drags, scaled from CSS pixels to the game's when the picture is shown at
// another size; a virtual pointer that MoveMouse places and the page draws over the picture, once a frame; left
// presses by button, tap, Space and Enter; arrows; key hits by the game's codes; the release of the
// pointer (the browser's Escape) as an Escape hit.
// Does not support: a real pointer warp (a browser has none), mouse motion before the pointer is
// captured, a close request from the page (leaving it is told to the front end instead).

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "backends/web/page_input.h"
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
    // A tap or a playing key while no run is on: a run starts, without capturing the pointer.
    std::function<void()> start_run;
  };

  // Listens on the <canvas> the CSS selector names, Canvas::kWidth x Canvas::kHeight pixels.
  WebPage(std::string selector, Handlers handlers);
  ~WebPage() override;
  WebPage(const WebPage&) = delete;
  WebPage& operator=(const WebPage&) = delete;

  int MotionX() override { return State().TakeMotionX(); }
  int MotionY() override { return State().TakeMotionY(); }
  int LeftPresses() override { return State().TakeLeftPresses(); }
  void MoveMouse(int x, int y) override;
  void DiscardMouse() override { State().DiscardMouse(); }
  int KeyHits(int key_code) override { return State().TakeKeyHits(key_code); }
  int CloseRequested() override { return State().TakeCloseRequest() ? 1 : 0; }

  void Present(const Canvas& canvas, std::span<const Rect> changed) override;

  bool Captured() const { return captured_; }
  // Whether a run is on: taps and keys start one only when none is.
  void SetPlaying(bool playing) { input_.SetPlaying(playing); }
  // A finger on the picture, from the page's listeners: CSS pixels, milliseconds.
  enum class Touch { kStart, kMove, kEnd, kCancel };
  void Touched(Touch kind, int id, double x, double y, double ms);
  // Draws the virtual pointer again when it moved since this was last called: once a frame,
  // however many events moved it, since each drawing costs the browser a frame of its own.
  void ShowPointer();
  // Rectangles put on the page so far.
  std::uint64_t Puts() const { return puts_; }

 private:
  struct Events;  // the browser's callbacks
  InputState& State() { return input_.State(); }
  void MeasureScale();

  std::string selector_;
  Handlers handlers_;
  PageInput input_;
  bool captured_ = false;
  // Where the page last drew the virtual pointer.
  bool pointer_shown_ = false;
  std::int64_t shown_x_ = 0, shown_y_ = 0;
  // The picture as the canvas takes it: 8-bit RGBA, opaque.
  std::vector<std::uint8_t> rgba_;
  std::uint64_t puts_ = 0;
};

}  // namespace platform
