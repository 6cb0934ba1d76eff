#pragma once

// The 16 ms frame timer on SDL's performance counter, waiting in the window's event wait.

#include <memory>

#include "platform/tick_grid.h"

namespace platform {

class SdlWindow;

// The frame loop's pace: the tick grid on SDL's performance counter, waiting in the window's
// event wait so that its events are dispatched meanwhile. Ticks are counted on the calling thread.
class FrameTimer {
 public:
  // Period = 1000 / rate ms, truncated. Starts ticking at once. With a window, waits dispatch its
  // events; without one they only sleep. Gives nullptr only for a rate that yields no period of
  // at least 1 ms, so 60.0 always succeeds.
  static std::unique_ptr<FrameTimer> Create(float rate, SdlWindow* window);

  // Blocks, sleeping in the system and dispatching the window's events as they come, until at
  // least one tick has been counted since the previous wait; gives the ticks counted since then.
  int Wait();

  int PeriodMs() const { return grid_.PeriodMs(); }

 private:
  FrameTimer(int period_ms, SdlWindow* window);

  TickGrid grid_;
  SdlWindow* window_;
};

}  // namespace platform
