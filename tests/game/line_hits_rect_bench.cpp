// How long the obstacle test takes as the segment grows: the cost must not follow the length.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "game/model.h"
#include "game/rules.h"

namespace {

// The walk one sample per unit of x, for comparison.
int Walk(const game::TVector& a, const game::TVector& b, const game::TVector& p,
         const game::TVector& s) {
  game::TVector l = a.X < b.X ? a : b;
  game::TVector r = a.X < b.X ? b : a;
  if (l.X == r.X) l.X = static_cast<float>(static_cast<double>(l.X) + 0.1f);
  const double slope = (static_cast<double>(r.Y) - l.Y) / (static_cast<double>(r.X) - l.X);
  const auto n = static_cast<std::int64_t>(std::trunc(static_cast<double>(r.X) - l.X));
  for (std::int64_t i = 0; i <= n; ++i) {
    const double sx = std::trunc(l.X + static_cast<double>(i));
    const double sy = std::trunc(l.Y + static_cast<double>(i) * slope);
    if (sx > p.X && sx < static_cast<double>(p.X) + s.X && sy > p.Y &&
        sy < static_cast<double>(p.Y) + s.Y)
      return 1;
  }
  return 0;
}

// A segment of the given length that passes just over the rectangle, so nothing stops early.
void Segment(benchmark::State& state, bool walk) {
  const auto length = static_cast<float>(state.range(0));
  const game::TVector a{-length / 2, 99}, b{length / 2, 99};
  const game::TVector p{100, 100}, s{50, 50};
  for (auto _ : state) {
    benchmark::DoNotOptimize(walk ? Walk(a, b, p, s) : game::LineHitsRect(a, b, p, s));
  }
}

void LineHitsRect(benchmark::State& state) {
  Segment(state, false);
}
void WalkEverySample(benchmark::State& state) {
  Segment(state, true);
}

BENCHMARK(LineHitsRect)->RangeMultiplier(10)->Range(10, 1000000000);
BENCHMARK(WalkEverySample)
    ->RangeMultiplier(10)
    ->Range(10, 1000000000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
