// The Windows frame pace: a periodic waitable timer over the tick grid, and the timer resolution.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "platform/tick_grid.h"

namespace platform {

class Win32Window;

// The system's timer resolution raised to 1 ms while this lives, so that plain timers and sleeps
// wake within a millisecond instead of 15.6; given back at the end. The one place the game asks
// for it.
class FineTimerResolution {
 public:
  FineTimerResolution();
  ~FineTimerResolution();
  FineTimerResolution(const FineTimerResolution&) = delete;
  FineTimerResolution& operator=(const FineTimerResolution&) = delete;
  bool Raised() const { return raised_; }

 private:
  bool raised_ = false;
};

// The frame loop's pace: the tick grid on the performance counter, woken by a periodic waitable
// timer (a high-resolution one where the system has it, else a plain one with the system's timer
// resolution raised to 1 ms). A wait that comes late takes the ticks passed at once; the ticks
// missed meanwhile are only counted.
class FrameTimer {
 public:
  // Period = 1000 / rate ms, truncated. Nullptr when the rate gives no period of 1 ms or more or
  // the system refuses a timer.
  static std::unique_ptr<FrameTimer> Create(float rate, Win32Window* window);
  ~FrameTimer();
  FrameTimer(const FrameTimer&) = delete;
  FrameTimer& operator=(const FrameTimer&) = delete;

  // Blocks, dispatching the window's messages as they arrive, until at least one tick has been
  // counted since the previous wait; gives the ticks counted since then.
  int Wait();
  int PeriodMs() const { return period_ms_; }
  bool HighResolution() const { return high_resolution_; }

 private:
  explicit FrameTimer(int period_ms);

  HANDLE timer_ = nullptr;
  Win32Window* window_ = nullptr;
  int period_ms_ = 16;
  bool high_resolution_ = false;
  std::unique_ptr<FineTimerResolution> fine_resolution_;
  TickGrid grid_;
};

}  // namespace platform
