// Figures for the software canvas: one frame of the game's heaviest kind, and its parts.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/canvas.h"
#include "platform/image.h"

namespace {

struct Segment {
  float x1, y1, x2, y2;
};

// Segments across the window; every tenth has a free end far outside it.
std::vector<Segment> Segments(int count) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(0, 640);
  std::vector<Segment> out;
  for (int i = 0; i < count; ++i) {
    Segment s{pos(rng), pos(rng), pos(rng), pos(rng)};
    if (i % 10 == 0) s.x2 = s.x2 * 1e30f - 3e32f, s.y2 = -s.y2 * 1e29f;
    out.push_back(s);
  }
  return out;
}

platform::Image EndMarker() {
  platform::Image image;
  image.Width = image.Height = 21;
  image.HandleX = image.HandleY = 10.5f;  // half-pixel handle: the smooth path
  image.Pixels.resize(21 * 21);
  for (int y = 0; y < 21; ++y) {
    for (int x = 0; x < 21; ++x) {
      const int dx = x - 10, dy = y - 10;
      image.Pixels[y * 21 + x] = dx * dx + dy * dy <= 100 ? 0xFFFFFFFF : 0;
    }
  }
  return image;
}

void Lines(benchmark::State& state) {
  platform::Canvas canvas;
  canvas.SetLineWidth(2);
  const auto segments = Segments(int(state.range(0)));
  for (auto _ : state) {
    for (const Segment& s : segments) canvas.DrawLine(s.x1, s.y1, s.x2, s.y2, true);
    benchmark::DoNotOptimize(canvas.Pixels());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Lines)->Arg(300);

void Images(benchmark::State& state) {
  platform::Canvas canvas;
  const platform::Image image = EndMarker();
  // With its half-pixel handle the marker lands on whole pixels at x.5 (argument 0) and between
  // pixels at whole positions (argument 1), as in the game.
  const float shift = state.range(0) ? 0 : 0.5f;
  for (auto _ : state) {
    for (int i = 0; i < 20; ++i) canvas.DrawImage(image, 30.0f * i + 15 + shift, 300 + shift);
    benchmark::DoNotOptimize(canvas.Pixels());
  }
  state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(Images)->Arg(0)->Arg(1);

// Clear, 20 end markers, 30 obstacles, 300 segments and the closing word.
void Frame(benchmark::State& state) {
  platform::Canvas canvas;
  canvas.SetClearColor(255, 255, 255);
  canvas.SetLineWidth(2);
  const auto segments = Segments(300);
  const platform::Image image = EndMarker();
  for (auto _ : state) {
    canvas.Cls();
    canvas.SetColor(64, 64, 64);
    for (int i = 0; i < 20; ++i) canvas.DrawImage(image, 30.0f * i + 15, 100);
    for (int i = 0; i < 30; ++i) canvas.DrawRect(20.0f * i, 400, 15, -60);
    for (const Segment& s : segments) canvas.DrawLine(s.x1, s.y1, s.x2, s.y2, true);
    canvas.DrawText("fertig", 296, 312);
    benchmark::DoNotOptimize(canvas.Pixels());
  }
}
BENCHMARK(Frame)->Unit(benchmark::kMicrosecond);

}  // namespace
