#pragma once

// The page's rules for a captured mouse, a finger and the keys, portable so the host tests them.

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/input.h"
#include "platform/input_state.h"

namespace platform {

// A tap: a touch that travels less than this many CSS pixels from where it went down and lifts
// within this many milliseconds. Anything else is a drag, never a press.
inline constexpr double kTapMaxTravel = 6;
inline constexpr double kTapMaxMs = 300;

// The keys the page plays with, by the browser's keyCode.
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeySpace = 32;
inline constexpr int kKeyLeft = 37;
inline constexpr int kKeyUp = 38;
inline constexpr int kKeyRight = 39;
inline constexpr int kKeyDown = 40;

// The game's code of a browser key, from KeyboardEvent's key (the letter it types, on any
// layout) and keyCode (the rest); "?" asks for help, as F1 does. -1 for keys beyond the game.
int GameKeyCodeOf(std::string_view key, int key_code);
// Game pixels an arrow moves, alone and with Shift.
inline constexpr int kArrowStep = 1;
inline constexpr int kShiftArrowStep = 10;

// The page's pointer, finger and keys, turned into the one InputState the game reads. Portable,
// so that its rules are tested on the host.
//
// The game's pointer is virtual: a captured mouse and a dragged finger move it by their motion in
// CSS pixels times 640 / the picture's shown width, the remainder carried exactly (positions are
// kept in 1/64 CSS pixel, the browser's layout unit), and it stops at the picture's edge. Arrows
// move it by whole game pixels. Taps, Space and Enter are left presses.
//
// A tap or a playing key while no run is on asks for one (start_run) first: the tap is then no
// press, the key acts in the new run. The hint's H, Page Up, Page Down and F1 do the same.
class PageInput {
 public:
  explicit PageInput(std::function<void()> start_run) : start_run_(std::move(start_run)) {}

  InputState& State() { return state_; }
  void SetPlaying(bool playing) { playing_ = playing; }
  bool Playing() const { return playing_; }

  // The picture's width as shown, CSS pixels; ignored unless positive.
  void SetShownWidth(double css_px);
  // Relative motion of a captured mouse, CSS pixels.
  void MouseBy(double dx, double dy) { MoveByUnits(Units(dx), Units(dy)); }

  // One finger steers; a second one while it touches is ignored. Positions in CSS pixels,
  // times in milliseconds.
  void TouchStart(int id, double x, double y, double ms);
  void TouchMove(int id, double x, double y);
  void TouchEnd(int id, double x, double y, double ms);
  // The browser took the touch (a gesture of its own): no tap, and motion not yet given is dropped.
  void TouchCancel(int id);

  // A key going down, by the game's code (GameKeyCodeOf); true when the page takes it from the
  // browser: the playing keys, and the game's keys that the browser would act on (Backspace,
  // Page Up and Down, F1, Ctrl+Z and Ctrl+Y).
  bool KeyDown(int key_code, bool ctrl, bool shift, bool repeat);
  // KeyDown's answer, which depends on the key alone.
  static bool Takes(int key_code, bool ctrl);

  // The game placed the pointer (a warp): motion counts from there, nothing carried.
  void WarpTo(int x, int y);
  // Where the game's pointer is, game pixels.
  std::int64_t PointerX() const { return state_.PointerX(); }
  std::int64_t PointerY() const { return state_.PointerY(); }

 private:
  static constexpr int kUnitsPerCss = 64;
  static std::int64_t Units(double css_px);
  void MoveByUnits(std::int64_t dx, std::int64_t dy);
  void MoveByPixels(std::int64_t dx, std::int64_t dy);
  void Press();
  void StartIfIdle();

  std::function<void()> start_run_;
  InputState state_;
  bool playing_ = false;
  // Shown width in units; a game pixel is width / 640 units. carry is units times 640 short of
  // a whole game pixel, 0 .. width - 1.
  std::int64_t width_ = std::int64_t{640} * kUnitsPerCss;
  std::int64_t carry_x_ = 0, carry_y_ = 0;

  struct Finger {
    bool down = false;
    int id = 0;
    std::int64_t start_x = 0, start_y = 0, last_x = 0, last_y = 0;
    double start_ms = 0;
    // Motion held back while the touch may still be a tap.
    std::int64_t held_x = 0, held_y = 0;
    bool dragging = false;
  } finger_;
};

}  // namespace platform
