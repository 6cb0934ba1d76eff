#pragma once

// The polled input the rules and the frame loop read, and the game's key codes.

#include <climits>

// The polled input the rules and the frame loop read. Each back end implements it over an
// InputState: the desktop windows through PolledInput, the browser page on its own. Tests script
// it. Every query first
// dispatches the pending events and consumes what it reports. Positions and motion are game
// pixels: a back end that shows the picture scaled converts its own pixels first.
namespace platform {

class Input {
 public:
  virtual ~Input() = default;

  // Pointer motion on one axis since the previous query of that axis.
  virtual int MotionX() = 0;
  virtual int MotionY() = 0;
  // Left-button presses since the previous query.
  virtual int LeftPresses() = 0;
  // Places the pointer at a game position, which may lie off the canvas; motion is measured
  // from there on.
  virtual void MoveMouse(int x, int y) = 0;
  // Drops held buttons and press counts; the motion reference stays.
  virtual void DiscardMouse() = 0;
  // Key-down transitions of the key since the previous query, auto-repeat excluded; with kCtrl
  // or kShift in the code, only those made with exactly these modifiers held.
  virtual int KeyHits(int key_code) = 0;
  // 1 when the window (or what stands for it) was asked to close since the previous query. It
  // stays open.
  virtual int CloseRequested() = 0;
};

// Keys by the game's codes: a letter by the upper-case letter it types (so Ctrl+Z is Z on any
// layout), a digit by its digit, and these.
inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeyEscape = 27;
// Keys that type nothing, beyond ASCII.
inline constexpr int kKeyPageUp = 0x80;
inline constexpr int kKeyPageDown = 0x81;
inline constexpr int kKeyF1 = 0x82;
// Modifiers held with a key, added to its code: KeyHits(kCtrl + 'Z') counts Ctrl+Z alone, while a
// code without them counts the key whatever is held with it.
inline constexpr int kCtrl = 0x100;
inline constexpr int kShift = 0x200;

// Levels may place the pointer anywhere an int reaches, so motion from there saturates rather
// than overflows.
inline int SaturatedInt(long long v) {
  return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}
inline int PointerMotion(int to, int from) {
  return SaturatedInt(static_cast<long long>(to) - from);
}

}  // namespace platform
