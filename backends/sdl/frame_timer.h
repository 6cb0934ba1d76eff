#pragma once

#include <cstdint>
#include <memory>

namespace platform {

class SdlWindow;

// The frame loop's pace. Tick n falls at start + n periods on the performance counter, so late
// wake-ups never push the later ticks back; ticks are counted on the calling thread.
class FrameTimer {
 public:
  // Period = 1000 / rate ms, truncated. Starts ticking at once. With a window, waits dispatch its
  // events; without one they only sleep. Gives nullptr only for a rate that yields no period of
  // at least 1 ms, so 60.0 always succeeds.
  static std::unique_ptr<FrameTimer> Create(float rate, SdlWindow* window);

  // Blocks, sleeping in the system and dispatching the window's events as they come, until at
  // least one tick has been counted since the previous wait; gives the ticks counted since then.
  int Wait();

  int PeriodMs() const { return period_ms_; }

  // Ticks passed after `elapsed` counts of a counter running at `frequency` per second, and the
  // counts from the start to tick n. Exact integer arithmetic: no error builds up over a long run.
  static std::uint64_t TicksAfter(std::uint64_t elapsed, std::uint64_t frequency, int period_ms);
  static std::uint64_t CountsToTick(std::uint64_t n, std::uint64_t frequency, int period_ms);

 private:
  FrameTimer(int period_ms, SdlWindow* window);

  int period_ms_;
  SdlWindow* window_;
  std::uint64_t frequency_;
  std::uint64_t start_;
  std::uint64_t taken_ = 0;
};

}  // namespace platform
