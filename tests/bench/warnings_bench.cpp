// A level's warnings at the most ends a level may hold: on one spot (every pair within reach),
// packed a pixel apart, and spread over the window, where no two are close.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "game/level/level.h"
#include "game/level/warnings.h"

namespace {

enum Layout { kOneSpot, kPacked, kSpread };

void Warnings(benchmark::State& state) {
  const auto layout = static_cast<Layout>(state.range(0));
  const auto n = static_cast<int>(game::level::kMostRecords - 1);
  game::level::Level level;
  level.Starts.push_back({10, 10, 1, 1});
  for (int i = 0; i < n; ++i) {
    if (layout == kOneSpot) level.Ends.push_back({320, 320});
    if (layout == kPacked) level.Ends.push_back({270 + i % 100, 270 + i / 100});
    // 25 px apart on a 100 x 100 grid reaching past the window.
    if (layout == kSpread) level.Ends.push_back({25 * (i % 100), 25 * (i / 100)});
  }
  for (auto _ : state) benchmark::DoNotOptimize(game::level::LevelWarnings(level));
  const char* names[] = {"all on one spot", "packed 1 px apart", "25 px apart"};
  state.SetLabel(names[layout]);
  state.counters["ends"] = n;
}

BENCHMARK(Warnings)
    ->ArgName("layout")
    ->DenseRange(kOneSpot, kSpread)
    ->Unit(benchmark::kMillisecond);

}  // namespace
