#pragma once

#include <cmath>

namespace platform {

// The frame pace for a loop the browser calls back: ticks every period on a grid from the start,
// as the desktop's timer keeps them. A late frame gets the next tick still ahead, not the ticks it
// missed run back to back. Times in milliseconds from any fixed origin.
class TickGrid {
 public:
  explicit TickGrid(double period_ms) : period_(period_ms) {}

  void Start(double now) { tick_ = now; }
  // The tick to wait for: the first on the grid after now.
  double Next(double now) {
    tick_ += period_;
    if (tick_ <= now) tick_ += (std::floor((now - tick_) / period_) + 1) * period_;
    return tick_;
  }

 private:
  double period_;
  double tick_ = 0;
};

}  // namespace platform
