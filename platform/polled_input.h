#pragma once

// The input queries the desktop windows answer alike.

#include "platform/input.h"
#include "platform/input_state.h"

namespace platform {

// An Input answered from an InputState that a window fills from its own events. Each query first
// lets the window take in what is pending, then takes its answer from the state. The window keeps
// its own event handling and its own pointer warp (MoveMouse), and may pump further before a close
// query.
class PolledInput : public Input {
 public:
  int MotionX() override {
    TakeInEvents();
    return state_.TakeMotionX();
  }
  int MotionY() override {
    TakeInEvents();
    return state_.TakeMotionY();
  }
  int LeftPresses() override {
    TakeInEvents();
    return state_.TakeLeftPresses();
  }
  void DiscardMouse() override {
    TakeInEvents();
    state_.DiscardMouse();
  }
  int KeyHits(int key_code) override {
    TakeInEvents();
    return state_.TakeKeyHits(key_code);
  }
  int CloseRequested() override {
    TakeInCloseEvents();
    return state_.TakeCloseRequest() ? 1 : 0;
  }

 protected:
  // Handles the window's pending events, which feed state_.
  virtual void TakeInEvents() = 0;
  // What a close query handles first: the pending events, unless the window needs more.
  virtual void TakeInCloseEvents() { TakeInEvents(); }

  InputState state_;
};

}  // namespace platform
