// Prints the exhaustive search's figures per shipped level: the proven fair par beside the grid
// search's, its time, the positions and rows swept, the segment tests and the memory it held.
// Run by hand; asserts nothing. Levels may be named; all shipped ones otherwise.
//
//   prove_bench [--threads N] [--max-rows N] [LEVEL...]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/level/level.h"
#include "game/solver/prove.h"
#include "game/solver/solver.h"

int main(int argc, char** argv) {
  const std::filesystem::path dir = std::filesystem::path(SKERRILAN_SOURCE_DIR) / "res" / "lvl";
  game::solver::ProveOptions options;
  std::vector<int> numbers;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--threads" && i + 1 < argc) {
      // The thread count is at least 1, so a value of 0, a negative one or one that atoi cannot
      // read still runs the search on one thread.
      options.Threads = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--max-rows" && i + 1 < argc) {
      options.MaxRows = std::atoll(argv[++i]);
    } else {
      // Any argument that is not one of the two flags is read as a level number.
      numbers.push_back(std::atoi(a.c_str()));
    }
  }
  if (numbers.empty()) {
    // With no level named, every .lvl file in the directory is taken, its stem giving the number
    // (12 from 12.lvl).
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().extension() == ".lvl") numbers.push_back(std::stoi(entry.path().stem()));
    }
  }
  // Sorting puts the rows in level order, since directory_iterator gives its entries in no set
  // order.
  std::sort(numbers.begin(), numbers.end());
  std::printf(
      "| Level | Grid fair par | Proven fair par | Time (s) | Positions swept | Rows swept | "
      "Segment tests | Layers | Held (MB) |\n|---|---|---|---|---|---|---|---|---|\n");
  for (const int n : numbers) {
    const auto path = (dir / (std::to_string(n) + ".lvl")).string();
    std::ifstream file(path, std::ios::binary);
    game::level::Refusal why;
    const auto level = game::level::DecodeLevel(
        std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()), &why);
    // A level that fails to decode ends the run with status 1, after the rows already printed.
    if (!level) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), why.Text.c_str());
      return 1;
    }
    // The grid search runs first, fair, within the shipped bounds; its commits are handed to the
    // prover as Known, or an empty list when it found none.
    auto grid_options = game::solver::kShippedBounds;
    grid_options.Fair = true;
    const auto grid = game::solver::Solve(*level, grid_options);
    options.Known = grid.Found ? grid.Commits : std::vector<game::solver::Point>{};
    // Only Prove is timed; the grid solve above is left out of the Time column.
    const auto started = std::chrono::steady_clock::now();
    const auto proof = game::solver::Prove(*level, options);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    std::string proven;
    using Outcome = game::solver::Proof::Outcome;
    // The cell shows one number when proven, a range such as 5-7 (AtLeast-AtMost) when only
    // bounded, and otherwise the text the proof gives as its reason.
    if (proof.What == Outcome::kProven) {
      proven = std::to_string(proof.AtLeast);
    } else if (proof.What == Outcome::kBounded) {
      proven = std::to_string(proof.AtLeast) + "-" + std::to_string(proof.AtMost);
    } else {
      proven = proof.Why;
    }
    const auto& w = proof.Work;
    std::printf("| %d | %s | %s | %.1f | %lld | %lld | %lld | %d | %.0f |\n", n,
                grid.Found ? std::to_string(grid.Commits.size()).c_str() : "-", proven.c_str(),
                took.count(), static_cast<long long>(w.Expanded),
                static_cast<long long>(w.RowsSwept), static_cast<long long>(w.SegmentTests),
                w.Layers, double(w.PeakBytes) / (1 << 20));
    // Each row is flushed as soon as its level is done, so rows appear while later levels are
    // still being searched.
    std::fflush(stdout);
  }
  return 0;
}
