// Prints the hint's figures per shipped level: the time to plan it from the level's start and
// from halfway through the shipped solution, then the frames' pace on a 16 ms grid while the
// slowest of those plans runs on its thread. Run by hand; asserts nothing.
//
//   hint_bench [LEVEL_DIR]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/hint.h"
#include "app/scene.h"
#include "game/level/level.h"
#include "game/model.h"
#include "game/rules.h"
#include "game/solver/script.h"
#include "game/solver/solver.h"
#include "game/state.h"
#include "platform/canvas.h"
#include "platform/screen.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double MsSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

struct Timed {
  double Ms = 0;
  app::HintPlan Plan;
};

Timed TimePlan(const game::GameState& from) {
  const auto t = Clock::now();
  Timed out{0, app::PlanHint(from)};
  out.Ms = MsSince(t);
  return out;
}

std::string Outcome(const app::HintPlan& plan) {
  return plan.message.empty() ? std::to_string(plan.rings.size()) + " ring(s)" : plan.message;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::path(SKERRILAN_SOURCE_DIR) / "res/lvl";
  std::printf("%-6s %6s %12s  %-10s %8s %12s  %s\n", "level", "clicks", "start ms", "start",
              "played", "halfway ms", "halfway");
  double worst = 0;
  game::GameState slowest;
  for (int n = 1;; ++n) {
    const fs::path lvl = dir / (std::to_string(n) + ".lvl");
    if (!fs::exists(lvl)) break;
    const std::string bytes = Read(lvl);
    game::level::Refusal why;
    const auto level = game::level::DecodeLevel(bytes, &why);
    game::GameState start;
    if (!level || !game::solver::InstallLevel(start, *level)) {
      std::printf("%-6d refused: %s\n", n, why.Text.c_str());
      continue;
    }
    std::string problem;
    const auto script = game::solver::ParseScript(Read(dir / (std::to_string(n) + ".solution")),
                                                  std::to_string(n) + ".solution", &problem);
    // The shipped solution's frames up to and including the click of its middle commit.
    std::vector<game::solver::Frame> half;
    int clicks = 0, par = 0;
    if (script) {
      for (const auto& f : *script) par += f.What == game::solver::Frame::Kind::kClick;
      par -= 1;  // the click that leaves the level
      for (const auto& f : *script) {
        if (clicks >= par / 2) break;
        half.push_back(f);
        clicks += f.What == game::solver::Frame::Kind::kClick;
      }
    }
    const auto played = game::solver::Replay(start, half, true);
    const Timed from_start = TimePlan(start);
    const Timed from_half = TimePlan(played.State);
    std::printf("%-6d %6d %12.1f  %-10s %8d %12.1f  %s\n", n, par, from_start.Ms,
                Outcome(from_start.Plan).c_str(), played.Commits, from_half.Ms,
                Outcome(from_half.Plan).c_str());
    for (const auto* t : {&from_start, &from_half}) {
      if (t->Ms > worst) {
        worst = t->Ms;
        slowest = t == &from_start ? start : played.State;
      }
    }
  }

  // The frames while the slowest plan thinks: each frame runs the rules and draws the level on
  // a 16 ms grid, as the game's loop does, with the planning thread beside it.
  platform::Canvas canvas;
  app::SetUpCanvas(canvas);
  platform::NullScreen screen;
  app::Scene scene;
  game::Game frames;
  frames.State = slowest;
  app::ThreadHintPlanner planner;
  planner.Ask(1, slowest);
  constexpr auto kPeriod = std::chrono::milliseconds(16);
  const auto began = Clock::now();
  auto tick = began;
  int count = 0, missed = 0;
  double longest = 0, latest = 0;
  for (;;) {
    const auto t = Clock::now();
    latest = std::max(latest, std::chrono::duration<double, std::milli>(t - tick).count());
    game::UpdateGame(frames.State, frames.Context);
    scene.Render(canvas, screen, frames.State, nullptr, {{{float(count % 640), 100}}, ""});
    longest = std::max(longest, MsSince(t));
    ++count;
    if (planner.Take()) break;
    tick += kPeriod;
    if (Clock::now() > tick + kPeriod) ++missed;
    std::this_thread::sleep_until(tick);
  }
  std::printf(
      "\nslowest plan %.1f ms; while it ran on its thread: %d frames in %.1f ms, longest frame "
      "%.2f ms, latest start %.2f ms after its tick, %d ticks missed\n",
      worst, count, MsSince(began), longest, latest, missed);
  return 0;
}
