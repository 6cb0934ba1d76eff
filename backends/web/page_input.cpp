// The page's rules for a captured mouse, a finger and the keys, portable so the host tests them.

#include "backends/web/page_input.h"

#include <climits>
#include <cmath>

#include "backends/web/virtual_pointer.h"
#include "platform/canvas.h"

namespace platform {

namespace {

// Towards minus infinity, as pixels are counted.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if (a % b != 0 && (a < 0) != (b < 0)) --q;
  return q;
}

}  // namespace

std::int64_t PageInput::Units(double css_px) {
  // Far beyond any screen; keeps the products below in range.
  constexpr std::int64_t kLimit = 1'000'000'000;
  if (!(css_px > -kLimit)) return -kLimit * kUnitsPerCss;
  if (!(css_px < kLimit)) return kLimit * kUnitsPerCss;
  return std::llround(css_px * kUnitsPerCss);
}

void PageInput::SetShownWidth(double css_px) {
  const std::int64_t width = Units(css_px);
  if (width <= 0 || width == width_) return;
  // The carry is a share of a game pixel; it keeps its share at the new width.
  carry_x_ = carry_x_ * width / width_;
  carry_y_ = carry_y_ * width / width_;
  width_ = width;
}

void PageInput::MoveByUnits(std::int64_t dx, std::int64_t dy) {
  const std::int64_t gx = carry_x_ + dx * Canvas::kWidth, gy = carry_y_ + dy * Canvas::kHeight;
  const std::int64_t wx = FloorDiv(gx, width_), wy = FloorDiv(gy, width_);
  carry_x_ = gx - wx * width_;
  carry_y_ = gy - wy * width_;
  MoveByPixels(wx, wy);
}

void PageInput::MoveByPixels(std::int64_t dx, std::int64_t dy) {
  const std::int64_t x = state_.PointerX(), y = state_.PointerY();
  const std::int64_t to_x = VirtualPointerMove(x, dx, Canvas::kWidth);
  const std::int64_t to_y = VirtualPointerMove(y, dy, Canvas::kHeight);
  if (to_x != x || to_y != y)
    state_.PointerBy(static_cast<int>(to_x - x), static_cast<int>(to_y - y));
}

void PageInput::Press() {
  state_.LeftButton(true);
  state_.LeftButton(false);
}

void PageInput::StartIfIdle() {
  if (playing_ || !start_run_) return;
  start_run_();
  // Keys and presses from before the run are no input for it.
  state_.FocusChanged();
}

void PageInput::TouchStart(int id, double x, double y, double ms) {
  if (finger_.down) return;
  finger_ = Finger{};
  finger_.down = true;
  finger_.id = id;
  finger_.start_x = finger_.last_x = Units(x);
  finger_.start_y = finger_.last_y = Units(y);
  finger_.start_ms = ms;
}

void PageInput::TouchMove(int id, double x, double y) {
  if (!finger_.down || id != finger_.id) return;
  const std::int64_t ux = Units(x), uy = Units(y);
  finger_.held_x += ux - finger_.last_x;
  finger_.held_y += uy - finger_.last_y;
  finger_.last_x = ux;
  finger_.last_y = uy;
  if (!finger_.dragging) {
    const double tx = double(ux - finger_.start_x) / kUnitsPerCss;
    const double ty = double(uy - finger_.start_y) / kUnitsPerCss;
    finger_.dragging = tx * tx + ty * ty >= kTapMaxTravel * kTapMaxTravel;
  }
  // Held back while the touch may still be a tap; before a run nothing moves at all.
  if (!finger_.dragging) return;
  if (playing_) MoveByUnits(finger_.held_x, finger_.held_y);
  finger_.held_x = finger_.held_y = 0;
}

void PageInput::TouchEnd(int id, double x, double y, double ms) {
  if (!finger_.down || id != finger_.id) return;
  TouchMove(id, x, y);
  const Finger f = finger_;
  finger_ = Finger{};
  if (f.dragging) return;
  if (ms - f.start_ms < kTapMaxMs) {
    if (playing_) {
      Press();
    } else {
      StartIfIdle();
    }
  } else if (playing_) {
    // A slow touch that stayed put: no press, and the little it moved still counts.
    MoveByUnits(f.held_x, f.held_y);
  }
}

void PageInput::TouchCancel(int id) {
  if (finger_.down && id == finger_.id) finger_ = Finger{};
}

int GameKeyCodeOf(std::string_view key, int key_code) {
  if (key.size() == 1) {
    const char c = key[0];
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    if (c >= 'A' && c <= 'Z') return c;
    if (c == '?') return kKeyF1;
  }
  switch (key_code) {
    case 33:
      return kKeyPageUp;
    case 34:
      return kKeyPageDown;
    case 112:
      return kKeyF1;
    default:
      // From 112 on keyCode names the function keys, which would read as lower-case letters.
      return key_code >= 0 && key_code < 112 ? key_code : -1;
  }
}

bool PageInput::KeyDown(int key_code, bool ctrl, bool shift, bool repeat) {
  const int step = shift ? kShiftArrowStep : kArrowStep;
  int dx = 0, dy = 0;
  bool press = false;
  switch (key_code) {
    case kKeyLeft:
      dx = -step;
      break;
    case kKeyRight:
      dx = step;
      break;
    case kKeyUp:
      dy = -step;
      break;
    case kKeyDown:
      dy = step;
      break;
    case kKeySpace:
    case kKeyEnter:
      press = !repeat;
      break;
    default:
      // Escape, R and the rest: hits by the game's codes. The keys that act on a level as it
      // starts (the hint, the level before or after, the rules) play as the playing keys do;
      // Escape and R have no run to act on, and undo and redo nothing to take back in a new one.
      if (!repeat) {
        const bool acts_at_start = !ctrl && (key_code == 'H' || key_code == kKeyPageUp ||
                                             key_code == kKeyPageDown || key_code == kKeyF1);
        if (acts_at_start) StartIfIdle();
        state_.KeyDown(key_code, (ctrl ? kCtrl : 0) | (shift ? kShift : 0));
      }
      return Takes(key_code, ctrl);
  }
  StartIfIdle();
  if (press) Press();
  MoveByPixels(dx, dy);
  return true;
}

bool PageInput::Takes(int key_code, bool ctrl) {
  switch (key_code) {
    case kKeyLeft:
    case kKeyRight:
    case kKeyUp:
    case kKeyDown:
    case kKeySpace:
    case kKeyEnter:
      return true;
    default:
      return key_code == kKeyBackspace || key_code == kKeyPageUp || key_code == kKeyPageDown ||
             key_code == kKeyF1 || (ctrl && (key_code == 'Z' || key_code == 'Y'));
  }
}

void PageInput::WarpTo(int x, int y) {
  state_.WarpTo(x, y);
  carry_x_ = carry_y_ = 0;
}

}  // namespace platform
