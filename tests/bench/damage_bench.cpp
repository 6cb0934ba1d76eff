// One frame's drawing against the area that changed: the scene clears and draws only the boxes
// that changed, where a full redraw clears and draws the whole canvas. Each case alternates
// between two states, so every frame changes; "area" is the changed boxes' pixels per frame.

#include <benchmark/benchmark.h>

#include <functional>
#include <span>
#include <string>
#include <utility>

#include "app/scene.h"
#include "game/model.h"
#include "game/state.h"
#include "platform/canvas.h"
#include "platform/image.h"
#include "platform/screen.h"

namespace {

// The game the benchmark draws, set up anew by each case.
game::Game bench_game;

// Adds up the changed boxes' area.
class AreaScreen final : public platform::Screen {
 public:
  void Present(const platform::Canvas&, std::span<const platform::Rect> changed) override {
    for (const auto& r : changed) area += double(r.w) * r.h;
    ++frames;
  }
  double area = 0;
  double frames = 0;
};

using game::Vec;

void Marker() {
  auto image = std::make_shared<platform::Image>();
  image->Width = image->Height = 24;
  image->HandleX = image->HandleY = 12;
  image->Pixels.assign(24 * 24, 0xFFFFFFFF);
  bench_game.Context.EndImage = image;
}

void OneLine(int x, int y, int ex, int ey) {
  bench_game.State.Lines.push_back(game::CreateLine(Vec(x, y), Vec(ex, ey)));
}

// A level like the shipped ones: two ends, three walls, and the lines the case adds.
void Scenery() {
  bench_game = game::Game();
  Marker();
  bench_game.State.DoneLines = std::make_shared<game::TList>();
  bench_game.State.Ends = {game::CreateEnd(Vec(560, 100)), game::CreateEnd(Vec(560, 540))};
  for (int i = 0; i < 3; ++i) {
    bench_game.State.Obstacles.push_back(
        game::CreateObstacle(Vec(200 + 120 * i, 80), Vec(30, 400)));
  }
}

struct Case {
  const char* name;
  std::function<void()> set_up;
  std::function<void(long)> change;  // the frame's change, from its number
};

const Case kCases[] = {
    {"short segment moving", [] { OneLine(100, 320, 130, 330); },
     [](long n) { bench_game.State.Lines[0]->EndPosition->X = 130.0f + float(n % 2) * 3; }},
    {"long segment moving", [] { OneLine(20, 20, 620, 600); },
     [](long n) { bench_game.State.Lines[0]->EndPosition->X = 620.0f - float(n % 2) * 3; }},
    {"five lines moving",
     [] {
       for (int i = 0; i < 5; ++i) OneLine(60, 60 + 110 * i, 160 + 20 * i, 90 + 110 * i);
     },
     [](long n) {
       for (auto& line : bench_game.State.Lines) line->EndPosition->X += n % 2 ? 4.0f : -4.0f;
     }},
    {"commit, then undone",
     [] {
       OneLine(100, 320, 180, 300);
       bench_game.State.DoneLines->push_back(game::CreateLine(Vec(40, 320), Vec(100, 320)));
     },
     [](long n) {
       // A segment joins the committed ones and the free end starts anew, and back: an undo,
       // which gives the state a list of its own.
       auto& done = bench_game.State.DoneLines;
       if (n % 2) {
         done->push_back(game::CreateLine(Vec(100, 320), Vec(180, 300)));
         bench_game.State.Lines[0]->Position = Vec(180, 300);
         bench_game.State.Lines[0]->EndPosition = Vec(180, 300);
       } else {
         done = std::make_shared<game::TList>(done->begin(), done->end() - 1);
         bench_game.State.Lines[0]->Position = Vec(100, 320);
         bench_game.State.Lines[0]->EndPosition = Vec(180, 300);
       }
     }},
    {"level change", [] { OneLine(100, 320, 100, 320); },
     [](long n) {
       // Every record replaced, as a load does.
       bench_game.State.Obstacles = {
           game::CreateObstacle(Vec(n % 2 ? 300 : 200, 80), Vec(30, 400))};
       bench_game.State.Ends = {game::CreateEnd(Vec(n % 2 ? 500 : 560, 100))};
       bench_game.State.Lines = {game::CreateLine(Vec(n % 2 ? 80 : 100, 320), Vec(100, 320))};
     }},
};

void Frame(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  const bool damage = state.range(1) != 0;
  Scenery();
  c.set_up();
  platform::Canvas canvas;
  app::SetUpCanvas(canvas);
  AreaScreen screen;
  app::Scene scene;
  scene.Render(canvas, screen, bench_game.State,
               bench_game.Context.EndImage.get());  // the first two frames are shown whole
  c.change(1);
  scene.Render(canvas, screen, bench_game.State, bench_game.Context.EndImage.get());
  screen = AreaScreen();
  long n = 0;
  for (auto _ : state) {
    c.change(n++);
    if (damage) {
      scene.Render(canvas, screen, bench_game.State, bench_game.Context.EndImage.get());
    } else {
      app::RenderGame(canvas, screen, bench_game.State, bench_game.Context.EndImage.get());
    }
  }
  state.counters["area"] = screen.frames > 0 ? screen.area / screen.frames : 0;
  state.SetLabel(std::string(c.name) + (damage ? ", changed boxes" : ", whole frame"));
  bench_game = game::Game();
}

BENCHMARK(Frame)
    ->ArgNames({"case", "damage"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
