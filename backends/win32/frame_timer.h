#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

namespace platform {

class Win32Window;

// The frame loop's pace on a periodic waitable timer: a high-resolution one where the system has
// it, else a plain one with the system's timer resolution raised to 1 ms. Ticks fall on a grid
// of whole periods from the start; a wait that comes late gets the next tick still ahead, and the
// ticks missed meanwhile are only counted.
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
  FrameTimer() = default;
  std::uint64_t TicksNow() const;

  HANDLE timer_ = nullptr;
  Win32Window* window_ = nullptr;
  int period_ms_ = 16;
  bool high_resolution_ = false;
  bool raised_resolution_ = false;
  LARGE_INTEGER frequency_{}, start_{};
  std::uint64_t taken_ = 0;
};

}  // namespace platform
