#pragma once

// Polled input without a window, for tests and blind runs. It keeps its state as the real window
// does, so a jump of the pointer is reported as one motion and placing the pointer leaves no
// motion behind.

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/input.h"
#include "platform/input_state.h"

namespace platform {

// What happens between two input samples.
struct ScriptStep {
  int dx = 0;
  int dy = 0;
  int presses = 0;
  int escapes = 0;
  bool close = false;
};

class ScriptedInput final : public Input {
 public:
  // Steps are taken one per sample: the first query of a sample (MotionX) applies the next one.
  void Queue(ScriptStep step) { steps_.push_back(step); }
  std::size_t Pending() const { return steps_.size(); }
  // Once the queue is empty the window reports a close request, so a blind run ends.
  void CloseWhenDone(bool on) { close_when_done_ = on; }

  // Immediate events, as if they happened right now.
  void MovePointer(int dx, int dy) { state_.PointerBy(dx, dy); }
  void Press(int n = 1) {
    for (int i = 0; i < n; ++i) state_.LeftButton(true), state_.LeftButton(false);
  }
  void HitEscape(int n = 1) {
    for (int i = 0; i < n; ++i) state_.KeyDown(kKeyEscape);
  }
  void HitKey(int key_code, int modifiers = 0) { state_.KeyDown(key_code, modifiers); }
  void RequestClose() { state_.CloseRequest(); }

  int PointerX() const { return SaturatedInt(state_.PointerX()); }
  int PointerY() const { return SaturatedInt(state_.PointerY()); }
  // Every call made through Input, in order: "MotionX", "MoveMouse 50 60", "DiscardMouse", ...
  // Long runs (a solver's search) can switch it off.
  const std::vector<std::string>& Calls() const { return calls_; }
  void KeepCalls(bool on) { keep_calls_ = on; }
  const std::vector<std::pair<int, int>>& MoveMouseCalls() const { return moves_; }
  int DiscardCount() const { return discards_; }

  int MotionX() override {
    Log("MotionX");
    if (!steps_.empty()) {
      const ScriptStep s = steps_.front();
      steps_.pop_front();
      MovePointer(s.dx, s.dy);
      Press(s.presses);
      HitEscape(s.escapes);
      if (s.close) RequestClose();
    }
    return state_.TakeMotionX();
  }
  int MotionY() override {
    Log("MotionY");
    return state_.TakeMotionY();
  }
  int LeftPresses() override {
    Log("LeftPresses");
    return state_.TakeLeftPresses();
  }
  void MoveMouse(int x, int y) override {
    Log("MoveMouse " + std::to_string(x) + " " + std::to_string(y));
    moves_.emplace_back(x, y);
    state_.WarpTo(x, y);
  }
  void DiscardMouse() override {
    Log("DiscardMouse");
    ++discards_;
    state_.DiscardMouse();
  }
  int KeyHits(int key_code) override {
    Log("KeyHits");
    return state_.TakeKeyHits(key_code);
  }
  int CloseRequested() override {
    Log("CloseRequested");
    const bool done = close_when_done_ && steps_.empty();
    return state_.TakeCloseRequest() || done ? 1 : 0;
  }

 private:
  void Log(std::string call) {
    if (keep_calls_) calls_.push_back(std::move(call));
  }

  std::deque<ScriptStep> steps_;
  bool close_when_done_ = false;
  InputState state_;
  bool keep_calls_ = true;
  std::vector<std::string> calls_;
  std::vector<std::pair<int, int>> moves_;
  int discards_ = 0;
};

}  // namespace platform
