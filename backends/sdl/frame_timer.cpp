#include "backends/sdl/frame_timer.h"

#include <SDL.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <thread>

#include "backends/sdl/sdl_window.h"

namespace platform {

namespace {
using Wide = unsigned __int128;  // counts * 1000 overflows 64 bits after a few months at 1 GHz
}

std::unique_ptr<FrameTimer> FrameTimer::Create(float rate, SdlWindow* window) {
  if (!(rate > 0.0f)) return nullptr;
  const double period = std::trunc(1000.0 / double(rate));
  if (!(period >= 1.0) || period > INT_MAX) return nullptr;
  return std::unique_ptr<FrameTimer>(new FrameTimer(int(period), window));
}

FrameTimer::FrameTimer(int period_ms, SdlWindow* window)
    : period_ms_(period_ms),
      window_(window),
      frequency_(SDL_GetPerformanceFrequency()),
      start_(SDL_GetPerformanceCounter()) {}

std::uint64_t FrameTimer::TicksAfter(std::uint64_t elapsed, std::uint64_t frequency,
                                     int period_ms) {
  return std::uint64_t(Wide(elapsed) * 1000 / (Wide(frequency) * unsigned(period_ms)));
}

std::uint64_t FrameTimer::CountsToTick(std::uint64_t n, std::uint64_t frequency, int period_ms) {
  // Rounded up, so that TicksAfter at exactly this count already includes tick n.
  const Wide numerator = Wide(n) * unsigned(period_ms) * frequency;
  return std::uint64_t((numerator + 999) / 1000);
}

int FrameTimer::Wait() {
  for (;;) {
    const std::uint64_t now = SDL_GetPerformanceCounter();
    const std::uint64_t counted = TicksAfter(now - start_, frequency_, period_ms_);
    if (counted > taken_) {
      const std::uint64_t ticks = counted - taken_;
      taken_ = counted;
      return ticks > INT_MAX ? INT_MAX : int(ticks);
    }
    const std::uint64_t due = start_ + CountsToTick(taken_ + 1, frequency_, period_ms_);
    const std::uint64_t remaining = due - now;
    if (window_) {
      // SDL waits in whole milliseconds: round up rather than wake early and go round again.
      const std::uint64_t ms = (remaining * 1000 + frequency_ - 1) / frequency_;
      window_->WaitEvents(int(ms));
    } else {
      std::this_thread::sleep_for(
          std::chrono::nanoseconds(std::uint64_t(Wide(remaining) * 1000000000 / frequency_)));
    }
  }
}

}  // namespace platform
