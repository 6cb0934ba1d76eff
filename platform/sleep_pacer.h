#pragma once

#include <chrono>
#include <functional>

namespace platform {

// The frame pace when no frame timer could be made: ticks every period on a grid from the first
// wait, as the timer keeps them. Each wait sleeps past at least one tick, and a late frame does
// not get the ticks it missed run back to back: it waits for the next one still ahead.
class SleepPacer {
 public:
  using Clock = std::chrono::steady_clock;
  // `sleep` may return early (an event woke it); the pacer sleeps again until the tick.
  SleepPacer(std::chrono::milliseconds period, std::function<Clock::time_point()> now,
             std::function<void(int ms)> sleep);

  // Returns at the next tick still ahead.
  void Wait();

 private:
  Clock::duration period_;
  std::function<Clock::time_point()> now_;
  std::function<void(int)> sleep_;
  bool started_ = false;
  Clock::time_point tick_{};
};

}  // namespace platform
