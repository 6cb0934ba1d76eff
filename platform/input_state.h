#pragma once

// The bookkeeping every input source shares: motion, presses, keys and focus.

#include <cstdint>

namespace platform {

// What an input source keeps between the game's queries. The desktop windows, the page and the
// scripted input feed it the events they see and answer the Input queries from it, so that each
// reports motion, presses and keys the same way.
//
// Motion is the latest absolute position minus a reference, which the previous query of the same
// axis or a warp sets. Summing relative motions instead would lose the jump of a pointer that left
// the window and came back elsewhere. Motion saturates at the int range, because a warp may go to
// any int.
//
// Events come in window pixels, and queries answer in game pixels, `scale` window pixels to one.
// A warp goes to the target times the scale. Motion is divided by the scale, and the remainder is
// carried to the next query of that axis. Positions are kept in 64 bits, so no target overflows.
class InputState {
 public:
  // Key codes, and the key codes with their modifiers (Input's kCtrl, kShift).
  static constexpr int kKeyCodes = 256;
  static constexpr int kChordCodes = 4 * kKeyCodes;

  explicit InputState(int scale = 1) : scale_(scale > 0 ? scale : 1) {}

  // What the source saw.
  void PointerAt(std::int64_t x, std::int64_t y);
  // For a source that only sees relative motion; the position stays within the int range, as a
  // window's does.
  void PointerBy(int dx, int dy);
  // Every transition from up to down is one press; a down while already down (two sources
  // reporting the same press) is not another.
  void LeftButton(bool down);
  // A key-down that is not an auto-repeat, with the modifiers held (kCtrl, kShift); codes outside
  // 0 .. kKeyCodes - 1 are dropped, and so is a key held since before the window had focus
  // (KeyHeldOnFocus).
  void KeyDown(int key_code, int modifiers = 0);
  void KeyUp(int key_code);
  // A key the window system found held when the window gained focus, just after FocusChanged:
  // pressed while another window had the keyboard, it is no press made in this one. The key-downs
  // the system reports for it from now on (auto-repeats, or a press it makes up for the state it
  // found) are not counted until its release.
  void KeyHeldOnFocus(int key_code);
  void CloseRequest() { close_requested_ = true; }
  // Focus gained or lost: the window system does not say what happened to the buttons and keys
  // meanwhile, so held buttons, uncounted presses, key hits and the keys held on focus are
  // dropped. The motion reference and a close request stay.
  void FocusChanged();

  // What the game asks; each answer is taken.
  int TakeMotionX() { return Take(x_); }
  int TakeMotionY() { return Take(y_); }
  int TakeLeftPresses();
  int TakeKeyHits(int key_code);
  bool TakeCloseRequest();

  // The pointer was placed on the game position (x, y): motion is measured from there on. The
  // source places the real pointer at WindowPosition(x), WindowPosition(y).
  void WarpTo(int x, int y);
  std::int64_t WindowPosition(int v) const { return std::int64_t{v} * scale_; }
  // Where the window system does not let a program move the pointer (Wayland), a warp is left
  // undone and motion is measured from where the pointer is instead: from its latest position,
  // or, when that is stale (the pointer was not over the window), from the next one reported.
  // Both drop the motion not yet taken. A WarpTo cancels a wait for the next position.
  void MeasureFromHere();
  void MeasureFromNextPosition();

  // Drops held buttons and uncounted presses; the motion reference stays.
  void DiscardMouse();

  // The latest position, in window pixels.
  std::int64_t PointerX() const { return x_.position; }
  std::int64_t PointerY() const { return y_.position; }

 private:
  struct Axis {
    std::int64_t position = 0;
    std::int64_t reference = 0;
    std::int64_t carry = 0;  // window pixels short of a whole game pixel, 0 .. scale - 1
  };
  int Take(Axis& axis);

  int scale_;
  Axis x_, y_;
  bool left_held_ = false;
  int left_presses_ = 0;
  int key_hits_[kKeyCodes] = {};
  int chord_hits_[kChordCodes] = {};
  bool held_on_focus_[kKeyCodes] = {};
  bool close_requested_ = false;
  bool measure_from_next_ = false;
};

}  // namespace platform
