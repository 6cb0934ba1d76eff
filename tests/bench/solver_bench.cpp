// Prints the solver's figures per shipped level: exact and fair solve time, states, candidates
// and the heap's peak during the solve. Run by hand; asserts nothing.
//
//   solver_bench [LEVEL_DIR] [--repeat N]

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "game/level/level.h"
#include "game/model.h"
#include "game/solver/solver.h"

namespace {

// Live and peak heap bytes, counted by the replaced operator new below.
std::atomic<std::size_t> live_bytes{0}, peak_bytes{0};

// Adds the block's usable size, which can exceed the size asked for, then raises the peak; on
// failure compare_exchange_weak reloads peak, so the loop ends once the stored peak is at least
// now.
void Count(void* p) {
  if (!p) return;
  const std::size_t now = live_bytes += malloc_usable_size(p);
  std::size_t peak = peak_bytes.load();
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
  }
}

struct Figures {
  double Ms = 0;
  long long States = 0, Tests = 0;
  int Candidates = 0;
  // -1 stands for no solution found.
  int Par = -1;
  double PeakMiB = 0;
};

// The time is the fastest of `repeat` solves; States, Tests, Candidates, Par and PeakMiB come from
// the last one.
Figures Run(const game::level::Level& level, bool fair, int repeat) {
  game::solver::SolveOptions options = game::solver::kShippedBounds;
  options.Fair = fair;
  Figures f;
  double best = 1e30;
  for (int i = 0; i < repeat; ++i) {
    const std::size_t base = live_bytes.load();
    // Resetting the peak to the bytes already live makes PeakMiB the growth during this solve
    // alone, not what earlier levels or the level itself hold.
    peak_bytes = base;
    const auto started = std::chrono::steady_clock::now();
    const auto sol = game::solver::Solve(level, options);
    const std::chrono::duration<double, std::milli> took =
        std::chrono::steady_clock::now() - started;
    best = std::min(best, took.count());
    f.States = sol.States;
    f.Tests = sol.SegmentTests;
    f.Candidates = sol.Candidates;
    f.Par = sol.Found ? static_cast<int>(sol.Commits.size()) : -1;
    f.PeakMiB = double(peak_bytes.load() - base) / (1024.0 * 1024.0);
  }
  f.Ms = best;
  return f;
}

// Both solves on one solver, which shares the candidates and the moves tested.
double RunBoth(const game::level::Level& level, int repeat) {
  double best = 1e30;
  for (int i = 0; i < repeat; ++i) {
    const auto started = std::chrono::steady_clock::now();
    // Only the time is kept; the result is not read.
    const auto both = game::solver::SolveBoth(level, game::solver::kShippedBounds);
    const std::chrono::duration<double, std::milli> took =
        std::chrono::steady_clock::now() - started;
    best = std::min(best, took.count());
  }
  return best;
}

}  // namespace

// A zero-byte request is raised to one because malloc(0) may return null, which would throw here;
// the default array forms of new and delete call these, so they are counted too.
void* operator new(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  Count(p);
  return p;
}
void operator delete(void* p) noexcept {
  // The same usable size that Count added is taken off, so live bytes return to their earlier
  // value once a solve's memory is freed.
  if (p) live_bytes -= malloc_usable_size(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  // Sized deletes go through the unsized one, so every free path lowers the live count.
  operator delete(p);
}

int main(int argc, char** argv) {
  // Any argument other than --repeat and its value replaces the level directory; the last one
  // wins.
  std::filesystem::path dir = std::filesystem::path(SKERRILAN_SOURCE_DIR) / "res" / "lvl";
  int repeat = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--repeat" && i + 1 < argc) {
      // The repeat count is at least 1, so Run and RunBoth always time at least one solve.
      repeat = std::max(1, std::atoi(argv[++i]));
    } else {
      dir = a;
    }
  }
  std::vector<int> numbers;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() == ".lvl") numbers.push_back(std::stoi(entry.path().stem()));
  }
  std::sort(numbers.begin(), numbers.end());
  std::printf(
      "| Level | Par | Fair par | Exact (ms) | Fair (ms) | Both shared (ms) | States exact / fair | "
      "Segment tests exact / fair | Candidates | Peak heap exact / fair (MiB) |\n"
      "|---|---|---|---|---|---|---|---|---|---|\n");
  // all sums exact plus fair time over every level, worst keeps the largest such sum for one
  // level, and shared sums the SolveBoth times.
  double all = 0, worst = 0, shared = 0;
  for (int n : numbers) {
    const auto path = (dir / (std::to_string(n) + ".lvl")).string();
    std::ifstream file(path, std::ios::binary);
    game::level::Refusal why;
    const auto level = game::level::DecodeLevel(
        std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()), &why);
    if (!level) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), why.Text.c_str());
      return 1;
    }
    // Each level is solved exact, then fair, then both on one solver, each `repeat` times.
    const Figures x = Run(*level, false, repeat);
    const Figures f = Run(*level, true, repeat);
    const double both = RunBoth(*level, repeat);
    all += x.Ms + f.Ms;
    shared += both;
    worst = std::max(worst, x.Ms + f.Ms);
    std::printf(
        "| %d | %d | %d | %.1f | %.1f | %.1f | %lld / %lld | %lld / %lld | %d | %.1f / %.1f |\n", n,
        x.Par, f.Par, x.Ms, f.Ms, both, x.States, f.States, x.Tests, f.Tests, x.Candidates,
        x.PeakMiB, f.PeakMiB);
  }
  std::printf("\nall levels, exact + fair: %.0f ms; slowest level: %.0f ms; both shared: %.0f ms\n",
              all, worst, shared);
  return 0;
}
