// The bookkeeping every input source shares: motion, presses, keys and focus.

#include "platform/input_state.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <utility>

#include "platform/input.h"

namespace platform {

void InputState::PointerAt(std::int64_t x, std::int64_t y) {
  x_.position = x, y_.position = y;
  // After MeasureFromNextPosition, this first reported position becomes the reference, so the
  // stale one gives no motion.
  if (measure_from_next_) MeasureFromHere();
}

void InputState::PointerBy(int dx, int dy) {
  // Clamped on each step, so many relative moves in one direction stop at the int range and never
  // grow beyond it.
  x_.position = std::clamp<std::int64_t>(x_.position + dx, INT_MIN, INT_MAX);
  y_.position = std::clamp<std::int64_t>(y_.position + dy, INT_MIN, INT_MAX);
}

void InputState::LeftButton(bool down) {
  if (down && !left_held_) ++left_presses_;
  left_held_ = down;
}

void InputState::KeyDown(int key_code, int modifiers) {
  // A key still held from before focus gives no hit until KeyUp clears its mark.
  if (key_code < 0 || key_code >= kKeyCodes || held_on_focus_[key_code]) return;
  ++key_hits_[key_code];
  // Counted twice, plainly and as a chord: Ctrl+Z is 'Z' (90) | kCtrl (0x100) = 346, inside
  // kChordCodes.
  ++chord_hits_[key_code | (modifiers & (kCtrl | kShift))];
}

void InputState::KeyUp(int key_code) {
  if (key_code >= 0 && key_code < kKeyCodes) held_on_focus_[key_code] = false;
}

void InputState::KeyHeldOnFocus(int key_code) {
  if (key_code >= 0 && key_code < kKeyCodes) held_on_focus_[key_code] = true;
}

void InputState::FocusChanged() {
  left_held_ = false;
  left_presses_ = 0;
  std::fill(std::begin(key_hits_), std::end(key_hits_), 0);
  std::fill(std::begin(chord_hits_), std::end(chord_hits_), 0);
  std::fill(std::begin(held_on_focus_), std::end(held_on_focus_), false);
}

int InputState::Take(Axis& axis) {
  // Positions are ints times the scale at most, so the difference fits.
  const std::int64_t moved = axis.position - axis.reference + axis.carry;
  // Window pixels become game pixels rounded towards minus infinity. With scale 2, moved -3 gives
  // whole -1 and carry -1, corrected to -2 with carry 1; a later move of +1 then gives 1 + 1 = 2,
  // one more game pixel.
  std::int64_t whole = moved / scale_;
  axis.carry = moved % scale_;
  if (axis.carry < 0) axis.carry += scale_, --whole;  // towards minus infinity, as pixels are
  axis.reference = axis.position;
  return SaturatedInt(whole);
}

int InputState::TakeLeftPresses() {
  return std::exchange(left_presses_, 0);
}

int InputState::TakeKeyHits(int key_code) {
  // Codes from 256 to 1023 carry modifiers and read the chord count; plain codes read the count
  // made whatever was held.
  if (key_code >= kKeyCodes && key_code < kChordCodes) {
    return std::exchange(chord_hits_[key_code], 0);
  }
  if (key_code < 0 || key_code >= kKeyCodes) return 0;
  return std::exchange(key_hits_[key_code], 0);
}

bool InputState::TakeCloseRequest() {
  return std::exchange(close_requested_, false);
}

void InputState::WarpTo(int x, int y) {
  // Position and reference are set together, so the warp leaves no motion behind.
  x_.position = x_.reference = WindowPosition(x);
  y_.position = y_.reference = WindowPosition(y);
  x_.carry = y_.carry = 0;
  measure_from_next_ = false;
}

void InputState::MeasureFromHere() {
  x_.reference = x_.position, y_.reference = y_.position;
  x_.carry = y_.carry = 0;
  measure_from_next_ = false;
}

void InputState::MeasureFromNextPosition() {
  MeasureFromHere();
  measure_from_next_ = true;
}

void InputState::DiscardMouse() {
  left_held_ = false;
  left_presses_ = 0;
}

}  // namespace platform
