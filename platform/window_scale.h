// How many window pixels a game pixel takes: the one rule every desktop window opens by.
#pragma once

namespace platform {

// The largest scale a window takes and the command line accepts.
inline constexpr int kMaxScale = 8;
// Asked for as a scale: the largest that suits the screen (AutoScale).
inline constexpr int kAutoScale = 0;

// The automatic scale for a window of `size` pixels square: the largest from 1 to kMaxScale
// whose window fits 80 % of a screen `screen_height` pixels high. Where the screen's dots per
// inch are known (dpi > 0) the scale the system's own zoom asks for (96 dpi a step, 150 % and
// more rounding up) is taken instead when it is smaller, so a large screen at 100 % keeps the
// game at its physical size. 1 when nothing fits or the height is unknown (0 or less).
int AutoScale(int size, int screen_height, int dpi = 0);

// A scale asked for by number, on a screen of that usable size: the largest from 1 to `asked`
// whose window fits it whole, at least 1. Where the screen's size is unknown (0 or less) the
// asked scale stands.
int FittingScale(int asked, int size, int screen_width, int screen_height);

}  // namespace platform
