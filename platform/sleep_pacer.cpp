/*
 * Paces frames by sleeping until the next tick on a grid anchored at the first Wait, reading time
 * and sleeping only through the injected callbacks.
 */
#include "platform/sleep_pacer.h"

#include <utility>

namespace platform {

SleepPacer::SleepPacer(std::chrono::milliseconds period, std::function<Clock::time_point()> now,
                       std::function<void(int)> sleep)
    : period_(period), now_(std::move(now)), sleep_(std::move(sleep)) {}

void SleepPacer::Wait() {
  Clock::time_point now = now_();
  if (!started_) {
    started_ = true;
    tick_ = now;
  }
  Clock::time_point due = tick_ + period_;
  // A late call skips the ticks it missed: with period 10 ms, tick 0 and now 25, due becomes 0 +
  // (2 + 1) * 10 = 30.
  if (now >= due) due = tick_ + ((now - tick_) / period_ + 1) * period_;
  while (now < due) {
    sleep_(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(due - now).count()));
    now = now_();
  }
  tick_ = due;
}

}  // namespace platform
