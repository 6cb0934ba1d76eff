// Prints what making levels costs: a few fixed generator requests, then the daily levels of a run
// of dates, each with its time and a hash of its bytes (to compare runs), and the run's median,
// 90th percentile and worst. Run by hand; asserts nothing.
//
//   daily_bench [FROM COUNT] [--quiet]     (default: 365 dates from 2026-12-17)

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "game/daily.h"
#include "game/daily_level.h"
#include "game/generator/generator.h"
#include "game/level/level.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point started) {
  return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
}

// FNV-1a over the bytes: each byte is XORed in, then the value is multiplied by the 64-bit FNV
// prime, wrapping modulo 2^64. It is only for spotting differing output between runs.
std::uint64_t Fnv(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
  return h;
}

// Nearest rank over indices 0..n-1. With 365 times, p = 0.9 gives 0.9 * 364 + 0.5 = 328.1, so
// index 328. The min keeps p = 1 in range. main always passes at least one time, because count is
// at least 1.
double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(p * double(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

// The first field of /proc/loadavg is the one-minute load average. "?" is shown when it cannot be
// read.
std::string Load() {
  std::ifstream in("/proc/loadavg");
  std::string one;
  in >> one;
  return one.empty() ? "?" : one;
}

}  // namespace

int main(int argc, char** argv) {
  std::string from_text = "2026-12-17";
  int count = 365;
  bool quiet = false;
  std::vector<std::string_view> args(argv + 1, argv + argc);
  // Each "--quiet" is removed wherever it stands. The && assigns quiet only on a match, and the
  // assignment yields true, so that element is erased. What is left must be exactly FROM COUNT.
  std::erase_if(args, [&](std::string_view a) { return a == "--quiet" && (quiet = true); });
  if (args.size() == 2) {
    from_text = args[0];
    // A COUNT that is not a number reads as 0 and is clamped to 1.
    count = std::clamp(std::atoi(std::string(args[1]).c_str()), 1, 3660);
  } else if (!args.empty()) {
    std::fprintf(stderr, "usage: daily_bench [FROM COUNT] [--quiet]\n");
    return 2;
  }
  std::string problem;
  const auto from = game::ParseDailyDate(from_text, &problem);
  if (!from) {
    std::fprintf(stderr, "daily_bench: %s\n", problem.c_str());
    return 2;
  }
  std::printf("load average at start: %s\n\n", Load().c_str());

  struct Fixed {
    std::uint64_t Seed;
    int Lines, MinPar, MaxPar;
  };
  // The tool's default request and a few harder ones.
  const Fixed fixed[] = {{1, 2, 3, 5}, {7, 2, 3, 5}, {42, 1, 4, 6}, {99, 3, 4, 7}, {2026, 2, 6, 8}};
  std::printf(
      "| seed | lines | par band | attempt | par / fair | ms | hash "
      "|\n|---|---|---|---|---|---|---|\n");
  for (const Fixed& f : fixed) {
    game::generator::Request r;
    r.Seed = f.Seed;
    r.Lines = f.Lines;
    r.MinPar = f.MinPar;
    r.MaxPar = f.MaxPar;
    const auto started = Clock::now();
    const auto g = game::generator::Generate(r);
    const double ms = MsSince(started);
    // Attempt and the pars are printed even when generation failed. The hash column then shows 0.
    std::printf("| %llu | %d | %d-%d | %d | %d / %d | %.0f | %016llx |\n",
                static_cast<unsigned long long>(f.Seed), f.Lines, f.MinPar, f.MaxPar, g.Attempt,
                g.Par, g.FairPar, ms,
                static_cast<unsigned long long>(g.Ok ? Fnv(game::level::EncodeLevel(g.Level)) : 0));
  }

  std::printf("\n");
  std::vector<double> times;
  std::string worst_date;
  double worst = -1;
  int missing = 0;
  // Dates are walked as day numbers, so each step is DateOfDay of the next number after FROM's
  // day.
  const std::int64_t first = game::DayOfDate(*from);
  for (int i = 0; i < count; ++i) {
    const game::DailyDate date = game::DateOfDay(first + i);
    const auto started = Clock::now();
    const auto level = game::MakeDailyLevel(date, &problem);
    const double ms = MsSince(started);
    times.push_back(ms);
    // worst starts below any elapsed time, so the first date always sets worst_date.
    if (ms > worst) worst = ms, worst_date = date.Text();
    // A date without a level still adds its time to the figures, and its hash prints as 0.
    if (!level) ++missing;
    if (!quiet) {
      std::printf("%s %8.0f ms %016llx\n", date.Text().c_str(), ms,
                  static_cast<unsigned long long>(level ? Fnv(level->Bytes) : 0));
    }
  }
  std::printf(
      "\n%d dates from %s: median %.0f ms, 90th percentile %.0f ms, worst %.0f ms (%s), %d "
      "without a level; load average at the end: %s\n",
      count, from->Text().c_str(), Percentile(times, 0.5), Percentile(times, 0.9), worst,
      worst_date.c_str(), missing, Load().c_str());
  return 0;
}
