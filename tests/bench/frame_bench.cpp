// One frame of the game without a window: UpdateGame with fresh pointer motion, then RenderGame
// into the canvas and a screen that shows nothing. The goal is a tenth of the 16 ms tick.
//
// Levels are read from the source tree's res/ (SKERRILAN_SOURCE_DIR). "Stress" is built here:
// 32 lines, 128 obstacles, 32 ends and 480 committed segments, with free ends and committed
// segments reaching a billion pixels outside the window.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/scene.h"
#include "game/files.h"
#include "game/level/level.h"
#include "game/model.h"
#include "game/rules.h"
#include "game/state.h"
#include "platform/canvas.h"
#include "platform/image.h"
#include "platform/screen.h"
#include "platform/scripted_input.h"

namespace {

// The game the benchmark draws, set up anew by each case.
game::Game bench_game;

constexpr int kStressLines = 32;
constexpr int kStressObstacles = 128;
constexpr int kStressEnds = 32;
constexpr int kStressCommitted = 480;
constexpr int kFar = 1000000000;

struct Frame {
  platform::Canvas canvas;
  platform::NullScreen screen;
  platform::ScriptedInput input;
  long step = 0;

  Frame() {
    app::SetUpCanvas(canvas);
    input.KeepCalls(false);
  }

  // Motion every frame: the pointer sweeps to and fro, so every line moves and tests again.
  void Update() {
    const int dx = (step / 16) % 2 == 0 ? 5 : -5;
    const int dy = (step / 24) % 2 == 0 ? 3 : -3;
    ++step;
    input.Queue({dx, dy});
    game::UpdateGame(bench_game.State, bench_game.Context);
  }
  void Render() {
    app::RenderGame(canvas, screen, bench_game.State, bench_game.Context.EndImage.get());
  }
  void Run() {
    Update();
    Render();
  }
};

bool SetUpGame(benchmark::State& state, Frame& frame) {
  if (chdir(SKERRILAN_SOURCE_DIR) != 0) {
    state.SkipWithError("cannot enter the source directory");
    return false;
  }
  bench_game = game::Game();
  std::string error;
  bench_game.Context.EndImage = platform::LoadImage("res\\gfx\\end.png", true, &error);
  if (!bench_game.Context.EndImage) {
    state.SkipWithError(error.c_str());
    return false;
  }
  bench_game.Context.InputSource = &frame.input;
  return true;
}

void ShippedLevel(benchmark::State& state) {
  Frame frame;
  if (!SetUpGame(state, frame)) return;
  const auto level = static_cast<std::int32_t>(state.range(0));
  if (game::LoadLevel(bench_game.State, bench_game.Context, level) != game::kLevelLoaded) {
    state.SkipWithError("cannot load the level");
    return;
  }
  for (auto _ : state) frame.Run();
  bench_game = game::Game();
}

void BuildStressLevel() {
  using game::Vec;
  auto at = [](int i, int a, int b) { return 20 + (i * a + b) % 600; };
  for (int i = 0; i < kStressLines; ++i) {
    // A quarter of the lines are flung a million pixels per pixel of motion.
    const int f = i % 4 == 0 ? 1000000 : 1 + i % 3;
    auto start = game::CreateStart(Vec(at(i, 37, 11), at(i, 53, 29)), Vec(f, i % 2 ? -f : f));
    bench_game.State.Starts.push_back(start);
    const bool far = i % 2 == 0;
    bench_game.State.Lines.push_back(game::CreateLine(
        start->Position, far ? Vec(i % 4 ? kFar : -kFar, -kFar) : game::CopyVec(*start->Position)));
  }
  for (int i = 0; i < kStressObstacles; ++i) {
    bench_game.State.Obstacles.push_back(
        game::CreateObstacle(Vec(at(i, 71, 5), at(i, 43, 17)), Vec(8 + i % 24, 8 + i % 17)));
  }
  for (int i = 0; i < kStressEnds; ++i) {
    bench_game.State.Ends.push_back(game::CreateEnd(Vec(at(i, 29, 301), at(i, 61, 7))));
    bench_game.State.Ends.back()->fin = i % 2;
  }
  bench_game.State.DoneLines = std::make_shared<game::TList>();
  game::VecRef from = Vec(320, 320);
  for (int i = 0; i < kStressCommitted; ++i) {
    // Chains wander inside the window; every tenth segment runs off a billion pixels.
    game::VecRef to =
        i % 10 == 9 ? Vec(i % 20 == 9 ? kFar : -kFar, kFar / 2) : Vec(at(i, 83, 3), at(i, 97, 13));
    bench_game.State.DoneLines->push_back(game::CreateLine(from, to));
    from = i % 10 == 9 ? Vec(at(i, 13, 0), at(i, 7, 0)) : to;
  }
}

// The whole frame, then each half alone to show where the time goes.
enum Part { kWhole, kUpdateOnly, kRenderOnly };

void Stress(benchmark::State& state) {
  Frame frame;
  if (!SetUpGame(state, frame)) return;
  BuildStressLevel();
  const auto part = static_cast<Part>(state.range(0));
  for (auto _ : state) {
    if (part != kRenderOnly) frame.Update();
    if (part != kUpdateOnly) frame.Render();
  }
  state.SetLabel(part == kWhole ? "frame" : part == kUpdateOnly ? "UpdateGame" : "RenderGame");
  bench_game = game::Game();
}

// A level of `lines` starts 14 pixels apart, all following the pointer, and `obstacles` small
// walls among them: every line moves and is tested against every wall in every frame. The frame
// as the game runs it (the rules, then the scene's changed boxes), each half alone, and the
// rules beside a whole redraw for comparison.
enum GridPart { kGridFrame, kGridRules, kGridScene, kGridWholeRedraw };

void BuildGridLevel(int lines, int obstacles) {
  game::level::Level level;
  constexpr int kSpacing = 14, kPerRow = 630 / kSpacing;
  for (int i = 0; i < lines; ++i) {
    level.Starts.push_back(
        {5 + kSpacing * (i % kPerRow), 5 + kSpacing * (i / kPerRow) % 630, 1, i % 2 ? -1 : 1});
  }
  level.Ends = {{600, 600}, {40, 600}};
  for (int i = 0; i < obstacles; ++i) {
    // One pixel wide holds no sample of a line, so no line stops at the first wall it meets:
    // each is tested against all of them, the rules' dearest case.
    level.Obstacles.push_back({(i * 37) % 600, 100 + (i * 53) % 500, 1, 1});
  }
  game::InstallLevel(bench_game.State, level, bench_game.Context.InputSource);
}

void GridLevel(benchmark::State& state) {
  Frame frame;
  if (!SetUpGame(state, frame)) return;
  BuildGridLevel(int(state.range(0)), int(state.range(1)));
  const auto part = static_cast<GridPart>(state.range(2));
  app::Scene scene;
  const auto render = [&] {
    scene.Render(frame.canvas, frame.screen, bench_game.State, bench_game.Context.EndImage.get());
  };
  render();
  for (auto _ : state) {
    if (part != kGridScene) frame.Update();
    if (part == kGridScene) {
      // Motion without the rules: every line's free end moves as the rules would move it.
      const float d = frame.step++ % 2 ? 4.0f : -4.0f;
      for (const auto& line : bench_game.State.Lines) line->EndPosition->X += d;
    }
    if (part == kGridFrame || part == kGridScene) render();
    if (part == kGridWholeRedraw) frame.Render();
  }
  const char* names[] = {"frame: rules and scene", "rules", "scene", "rules and whole redraw"};
  state.SetLabel(names[part]);
  state.counters["lines x obstacles"] = double(state.range(0)) * double(state.range(1));
  bench_game = game::Game();
}

// The frame after `clicks` clicks, each committing every line that can move: every click keeps
// each line's segment, so what the frame could have to draw grows with the clicks. Level 0 is
// the grid of the most records, any other number the shipped level; the frame as the game runs
// it beside the rules and a whole redraw.
void AfterClicks(benchmark::State& state) {
  Frame frame;
  if (!SetUpGame(state, frame)) return;
  const auto level = static_cast<std::int32_t>(state.range(0));
  if (level == 0) {
    BuildGridLevel(int(game::level::kMostRecords), 0);
  } else if (game::LoadLevel(bench_game.State, bench_game.Context, level) != game::kLevelLoaded) {
    state.SkipWithError("cannot load the level");
    return;
  }
  const long clicks = state.range(1);
  const auto part = static_cast<GridPart>(state.range(2));
  app::Scene scene;
  const auto render = [&] {
    scene.Render(frame.canvas, frame.screen, bench_game.State, bench_game.Context.EndImage.get());
  };
  render();
  for (long i = 0; i < clicks; ++i) {
    // To and fro, so the lines stay near their starts, clear of the ends.
    const int d = i % 2 ? -1 : 1;
    frame.input.Queue({5 * d, 3 * d, 1});
    game::UpdateGame(bench_game.State, bench_game.Context);
    if (part == kGridFrame) render();
  }
  for (auto _ : state) {
    frame.Update();
    if (part == kGridFrame) render();
    if (part == kGridWholeRedraw) frame.Render();
  }
  const char* names[] = {"frame: rules and scene", "rules", "scene", "rules and whole redraw"};
  state.SetLabel(names[part]);
  const auto& done = bench_game.State.DoneLines;
  state.counters["committed"] = done ? double(done->size()) : 0;
  bench_game = game::Game();
}

// The shipped levels with the most lines (16) and the most obstacles among four-line levels (15).
BENCHMARK(ShippedLevel)->Arg(15)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(Stress)
    ->ArgName("part")
    ->Arg(kWhole)
    ->Arg(kUpdateOnly)
    ->Arg(kRenderOnly)
    ->Unit(benchmark::kMicrosecond);
constexpr int kLastCompared = static_cast<int>(app::Scene::kMostCompared) - 2;
BENCHMARK(GridLevel)
    ->ArgNames({"lines", "obstacles", "part"})
    ->ArgsProduct({{1, 100, 2000}, {0, 16}, {kGridFrame, kGridRules, kGridScene, kGridWholeRedraw}})
    // Either side of the most elements the scene compares: the lines, the one element for the
    // layer under them and the one for what was asked.
    ->ArgsProduct({{kLastCompared, kLastCompared + 1}, {0}, {kGridFrame, kGridWholeRedraw}})
    // What one line tested against one wall costs, from many of each.
    ->Args({100, 1000, kGridRules})
    ->Args({2000, 500, kGridRules})
    ->Unit(benchmark::kMicrosecond);
// The largest levels a level may be: the most records, all of them starts, and the most line
// tests (starts times obstacles) as many starts as walls, or as 2000 starts.
constexpr int kMostRecords = static_cast<int>(game::level::kMostRecords);
constexpr int kMostLineTests = static_cast<int>(game::level::kMostLineTests);
BENCHMARK(GridLevel)
    ->ArgNames({"lines", "obstacles", "part"})
    ->ArgsProduct({{kMostRecords}, {0}, {kGridFrame, kGridScene, kGridWholeRedraw}})
    ->ArgsProduct({{316}, {kMostLineTests / 316}, {kGridFrame, kGridRules, kGridWholeRedraw}})
    ->ArgsProduct({{2000}, {kMostLineTests / 2000}, {kGridFrame, kGridRules, kGridWholeRedraw}})
    ->Unit(benchmark::kMicrosecond);

// A level's frame must not grow dearer with play: the largest level and the shipped level with
// the most lines (five), after up to 1000 clicks.
BENCHMARK(AfterClicks)
    ->ArgNames({"level", "clicks", "part"})
    ->ArgsProduct({{0}, {0, 10, 50}, {kGridFrame, kGridWholeRedraw}})
    ->ArgsProduct({{16}, {0, 10, 50, 1000}, {kGridFrame, kGridWholeRedraw}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
