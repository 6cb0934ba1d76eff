#pragma once

// Polled input without a window, for tests and blind runs. It keeps an absolute pointer position
// and a motion reference per axis, as the real window does, so a jump of the pointer is reported
// as one motion and placing the pointer leaves no motion behind.

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/input.h"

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
  void MovePointer(int dx, int dy) {
    x_ = SaturatedInt(static_cast<long long>(x_) + dx);
    y_ = SaturatedInt(static_cast<long long>(y_) + dy);
  }
  void Press(int n = 1) { presses_ += n; }
  void HitEscape(int n = 1) { escapes_ += n; }
  void RequestClose() { close_ = true; }

  int PointerX() const { return x_; }
  int PointerY() const { return y_; }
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
      presses_ += s.presses;
      escapes_ += s.escapes;
      close_ = close_ || s.close;
    }
    const int d = PointerMotion(x_, ref_x_);
    ref_x_ = x_;
    return d;
  }
  int MotionY() override {
    Log("MotionY");
    const int d = PointerMotion(y_, ref_y_);
    ref_y_ = y_;
    return d;
  }
  int LeftPresses() override {
    Log("LeftPresses");
    return std::exchange(presses_, 0);
  }
  void MoveMouse(int x, int y) override {
    Log("MoveMouse " + std::to_string(x) + " " + std::to_string(y));
    moves_.emplace_back(x, y);
    x_ = ref_x_ = x;
    y_ = ref_y_ = y;
  }
  void DiscardMouse() override {
    Log("DiscardMouse");
    ++discards_;
    presses_ = 0;
  }
  int KeyHits(int key_code) override {
    Log("KeyHits");
    return key_code == kKeyEscape ? std::exchange(escapes_, 0) : 0;
  }
  int CloseRequested() override {
    Log("CloseRequested");
    const bool done = close_when_done_ && steps_.empty();
    return std::exchange(close_, false) || done ? 1 : 0;
  }

 private:
  void Log(std::string call) {
    if (keep_calls_) calls_.push_back(std::move(call));
  }

  std::deque<ScriptStep> steps_;
  bool close_when_done_ = false;
  int x_ = 0, y_ = 0;
  int ref_x_ = 0, ref_y_ = 0;
  int presses_ = 0;
  int escapes_ = 0;
  bool close_ = false;
  bool keep_calls_ = true;
  std::vector<std::string> calls_;
  std::vector<std::pair<int, int>> moves_;
  int discards_ = 0;
};

}  // namespace platform
