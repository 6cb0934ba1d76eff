// How long the obstacle test takes as the segment grows: the cost must not follow the length.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "game/model.h"
#include "game/rules.h"
#include "reference_walk.h"

namespace {

using game_test::ReferenceHits;

// A segment of the given length that passes just over the rectangle, so nothing stops early.
void Segment(benchmark::State& state, bool walk) {
  const auto length = static_cast<float>(state.range(0));
  const game::TVector a{-length / 2, 99}, b{length / 2, 99};
  const game::TVector p{100, 100}, s{50, 50};
  for (auto _ : state) {
    benchmark::DoNotOptimize(walk ? ReferenceHits(a, b, p, s) : game::LineHitsRect(a, b, p, s));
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
