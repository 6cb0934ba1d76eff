// The one rule of the frame pace, on any back end's counter.

#include "platform/tick_grid.h"

#include <cmath>

namespace platform {

namespace {
using Wide = unsigned __int128;  // counts * 1000 overflows 64 bits after a few months at 1 GHz
}

int TickGrid::PeriodMs(float rate) {
  if (!(rate > 0.0f)) return 0;
  const double period = std::trunc(1000.0 / double(rate));
  if (!(period >= 1.0) || period > INT_MAX) return 0;
  return int(period);
}

TickGrid::TickGrid(int period_ms, std::uint64_t frequency, std::uint64_t start)
    : period_ms_(period_ms), frequency_(frequency), start_(start) {}

std::uint64_t TickGrid::TicksAfter(std::uint64_t elapsed, std::uint64_t frequency, int period_ms) {
  return std::uint64_t(Wide(elapsed) * 1000 / (Wide(frequency) * unsigned(period_ms)));
}

std::uint64_t TickGrid::CountsToTick(std::uint64_t n, std::uint64_t frequency, int period_ms) {
  // Rounded up, so that TicksAfter at exactly this count already includes tick n.
  const Wide numerator = Wide(n) * unsigned(period_ms) * frequency;
  return std::uint64_t((numerator + 999) / 1000);
}

std::uint64_t TickGrid::Take(std::uint64_t now) {
  if (now < start_) return 0;
  const std::uint64_t counted = TicksAfter(now - start_, frequency_, period_ms_);
  if (counted <= taken_) return 0;
  const std::uint64_t ticks = counted - taken_;
  taken_ = counted;
  return ticks;
}

std::uint64_t TickGrid::Due() const {
  return start_ + CountsToTick(taken_ + 1, frequency_, period_ms_);
}

std::uint64_t TickGrid::MsUntil(std::uint64_t due, std::uint64_t now) const {
  if (due <= now) return 0;
  return std::uint64_t((Wide(due - now) * 1000 + frequency_ - 1) / frequency_);
}

std::chrono::nanoseconds TickGrid::Until(std::uint64_t due, std::uint64_t now) const {
  if (due <= now) return {};
  return std::chrono::nanoseconds(std::int64_t(Wide(due - now) * 1'000'000'000 / frequency_));
}

}  // namespace platform
