// Prints what clicking costs on levels of many lines: the time of a commit with its undo
// snapshot, of an undo, and the heap the game and its history hold after N clicks. Run by hand;
// asserts nothing.
//
//   history_bench [CLICKS ...]

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "game/files.h"
#include "game/history.h"
#include "game/level/level.h"
#include "game/rules.h"
#include "game/state.h"
#include "platform/scripted_input.h"

namespace {

using Clock = std::chrono::steady_clock;

double HeapMiB() {
  return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

double Ms(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// `lines` starts 14 pixels apart, all following the pointer, and one end far off: no click
// finishes anything, so every click commits every line.
game::level::Level Grid(int lines) {
  game::level::Level level;
  constexpr int kSpacing = 14, kPerRow = 630 / kSpacing;
  for (int i = 0; i < lines; ++i) {
    level.Starts.push_back(
        {5 + kSpacing * (i % kPerRow), 5 + kSpacing * (i / kPerRow) % 630, 1, i % 2 ? -1 : 1});
  }
  level.Ends = {{5000, 5000}};
  return level;
}

void Run(int lines, int clicks) {
  const double heap_before = HeapMiB();
  {
    game::Game g;
    platform::ScriptedInput input;
    input.KeepCalls(false);
    g.Context.InputSource = &input;
    game::InstallLevel(g.State, Grid(lines), &input);
    game::History history;
    history.Start(g.State);
    std::vector<double> commit_ms;
    int made = 0;
    for (int i = 0; i < clicks; ++i) {
      input.Queue({i % 2 ? 1 : -1, 0, 1});
      const std::size_t done = g.State.DoneLines->size();
      const auto t = Clock::now();
      game::UpdateGame(g.State, g.Context);
      if (g.State.DoneLines->size() > done) {
        history.Committed(g.State);
        ++made;
      }
      commit_ms.push_back(Ms(t));
    }
    const double heap = HeapMiB() - heap_before;
    std::sort(commit_ms.begin(), commit_ms.end());
    const auto t = Clock::now();
    history.Undo(g.State);
    const double undo_ms = Ms(t);
    std::printf(
        "%6d lines %6d clicks (%6d commits): segments %9zu  heap %9.1f MiB  "
        "commit median %8.3f ms, worst %8.3f ms  undo %8.3f ms\n",
        lines, clicks, made, std::size_t(made) * lines, heap, commit_ms[commit_ms.size() / 2],
        commit_ms.back(), undo_ms);
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> clicks;
  for (int i = 1; i < argc; ++i) clicks.push_back(std::atoi(argv[i]));
  if (clicks.empty()) clicks = {10, 100};
  for (const int lines : {16, 2000, 10000}) {
    for (const int n : clicks) {
      // The largest levels are measured over fewer clicks, which already show the growth.
      Run(lines, lines >= 2000 ? std::min(n, 100) : n);
    }
  }
}
