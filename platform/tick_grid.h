#pragma once

// The one rule of the frame pace, on any back end's counter.

#include <chrono>
#include <climits>
#include <cstdint>

namespace platform {

// The frame pace of every back end. Tick n falls at start + n periods on the back end's counter,
// so late wake-ups never push the later ticks back. A wait ends once a tick has passed that no
// wait took yet and takes every tick passed since: the ticks a long frame used up are reported,
// not run back to back. Portable arithmetic only; the back end brings the counter and a way to
// wait until a count of it, which an event may cut short.
class TickGrid {
 public:
  // 1000 / rate ms truncated toward zero, or 0 when that is no period of at least 1 ms.
  static int PeriodMs(float rate);

  // A period of at least 1 ms on a counter of `frequency` (at least 1) counts per second, the grid
  // starting at the count `start`.
  TickGrid(int period_ms, std::uint64_t frequency, std::uint64_t start);

  // Takes the ticks passed by the count `now` that nothing took yet: 0 when there are none.
  std::uint64_t Take(std::uint64_t now);
  // The count at which the first tick not yet taken falls.
  std::uint64_t Due() const;
  // From the count `now` to `due`: in whole milliseconds rounded up, for a wait that should not
  // wake early, and in nanoseconds.
  std::uint64_t MsUntil(std::uint64_t due, std::uint64_t now) const;
  std::chrono::nanoseconds Until(std::uint64_t due, std::uint64_t now) const;

  // Blocks until a tick can be taken and gives the ticks taken. `now()` reads the counter;
  // `wait_until(due, now)` returns at the count `due`, or before it when an event comes.
  template <class Now, class WaitUntil>
  int Wait(Now&& now, WaitUntil&& wait_until) {
    for (;;) {
      const std::uint64_t at = now();
      if (const std::uint64_t ticks = Take(at)) return ticks > INT_MAX ? INT_MAX : int(ticks);
      wait_until(Due(), at);
    }
  }

  int PeriodMs() const { return period_ms_; }

  // Ticks passed after `elapsed` counts, and the counts from the start to tick n. Exact integer
  // arithmetic: no error builds up over a long run, on any counter.
  static std::uint64_t TicksAfter(std::uint64_t elapsed, std::uint64_t frequency, int period_ms);
  static std::uint64_t CountsToTick(std::uint64_t n, std::uint64_t frequency, int period_ms);

 private:
  int period_ms_;
  std::uint64_t frequency_;
  std::uint64_t start_;
  std::uint64_t taken_ = 0;
};

}  // namespace platform
