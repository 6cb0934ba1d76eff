#pragma once

// The browser back end: the page's <canvas> is the screen; Pointer Lock motion, a finger on the
// picture and the keyboard are the polled input (their rules are PageInput's). The page's own
// listeners (index.html) hand the events over, posted to the worker the frame runs in or called
// on the page's thread (frame.js), so this runs the same in either place.
//
// Supports: changed rectangles put on the canvas from the frame; motion while the pointer is
// captured or a finger drags, scaled from CSS pixels to the game's when the picture is shown at
// another size; a virtual pointer that MoveMouse places and the page draws over the picture, once a
// frame; left presses by button, tap, Space and Enter; arrows; key hits by the game's codes; the
// release of the pointer (the browser's Escape) as an Escape hit. Does not support: a real pointer
// warp (a browser has none), mouse motion before the pointer is captured, a close request from the
// page (leaving it is told to the front end instead).

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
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

  // Draws on the picture's canvas that the page handed over (Module.skerrilanScreen),
  // Canvas::kWidth x Canvas::kHeight pixels.
  explicit WebPage(Handlers handlers);
  ~WebPage() override = default;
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
  // The page's events, from its listeners.
  // A finger on the picture: CSS pixels, milliseconds.
  enum class Touch { kStart, kMove, kEnd, kCancel };
  void Touched(Touch kind, int id, double x, double y, double ms);
  // A press on the picture while the pointer is free: the page asked for the capture.
  void CaptureClick();
  // A button of the captured mouse, down or up (up is heard anywhere on the page).
  void Button(bool down, int button);
  // Motion of the captured mouse, CSS pixels.
  void MouseBy(double dx, double dy);
  // A key going down, by KeyboardEvent's key and keyCode; true when the game takes it from the
  // browser. The page asks KeyTaken itself, since it cannot wait for this answer.
  bool Key(std::string_view key, int key_code, bool ctrl, bool shift, bool alt, bool meta,
           bool repeat);
  static bool KeyTaken(std::string_view key, int key_code, bool ctrl);
  void LockChanged(bool captured);
  // The page is being left or hidden.
  void Leaving();
  // The picture's width as shown, CSS pixels.
  void ShownWidth(double css_px) { input_.SetShownWidth(css_px); }
  // Draws the virtual pointer again when it moved since this was last called: once a frame,
  // however many events moved it, since each drawing costs the browser a frame of its own.
  void ShowPointer();
  // Rectangles put on the page so far.
  std::uint64_t Puts() const { return puts_; }

 private:
  InputState& State() { return input_.State(); }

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
