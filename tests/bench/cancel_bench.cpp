// Prints how soon each long computation stops once asked: a solve, a fair solve, a difficulty
// count and a hint on sixteen-line levels made here, a generator run and the daily level's
// maker. Each is started on a thread, asked to stop after a delay, and timed from the flag to its
// return, and for the work on that thread the CPU time it ran meanwhile (a loaded machine makes
// the first wait for a core too); with --whole, also how long the same work runs when nobody asks
// it to stop, which is what an exit waited for before the flag. Run by hand; asserts nothing.
//
//   cancel_bench [--whole] [--repeat N] [--only TEXT]

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/daily_making.h"
#include "app/hint.h"
#include "game/generator/generator.h"
#include "game/level/level.h"
#include "game/solver/solver.h"
#include "game/state.h"
#include "tests/game/crowded_level.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point started) {
  return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
}

game::level::Level Crowded(std::uint32_t seed, int walls) {
  const std::string text = game_test::CrowdedLevelText(walls, seed);
  game::level::Error e;
  auto level = game::level::ParseLevelText(text, "crowded.txt", &e);
  if (!level) {
    std::fprintf(stderr, "cancel_bench: %s\n", e.Message.c_str());
    std::exit(1);
  }
  return *level;
}

double Seconds(const timespec& t) {
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Stop {
  double WallMs = 0;  // from the flag to the thread's end
  double CpuMs = 0;   // what the work's own thread ran meanwhile, without waits for a core
};

// The work runs on a thread with the flag; after `delay` the flag is set and the time until the
// thread is done is returned. The work's own answer goes to *what.
Stop FlagToReturn(const std::function<std::string(const std::atomic<bool>*)>& work,
                  std::chrono::milliseconds delay, std::string* what) {
  std::atomic<bool> cancel{false};
  timespec done{};
  std::thread running([&] {
    *what = work(&cancel);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &done);
  });
  clockid_t clock{};
  pthread_getcpuclockid(running.native_handle(), &clock);
  std::this_thread::sleep_for(delay);
  const Clock::time_point flagged = Clock::now();
  timespec at_flag{};
  // A thread that has already ended has no clock left: the work was done before the flag.
  const bool ran_on = clock_gettime(clock, &at_flag) == 0;
  cancel = true;
  running.join();
  return {MsSince(flagged), ran_on ? (Seconds(done) - Seconds(at_flag)) * 1000 : 0};
}

struct Job {
  std::string name;
  std::function<std::string(const std::atomic<bool>*)> work;
  bool own_thread = true;  // the work runs on the thread given; else on a thread of its own
};

std::string SolveWhy(const game::solver::Solution& s) {
  return s.Found ? "found, par " + std::to_string(s.Commits.size()) : s.Why;
}

}  // namespace

int main(int argc, char** argv) {
  bool whole = false;
  int repeat = 3;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--whole") {
      whole = true;
    } else if (a == "--repeat" && i + 1 < argc) {
      repeat = std::clamp(std::atoi(argv[++i]), 1, 100);
    } else if (a == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else {
      std::fprintf(stderr, "usage: cancel_bench [--whole] [--repeat N] [--only TEXT]\n");
      return 2;
    }
  }
  std::vector<Job> jobs;
  for (const auto& [seed, walls] : {std::pair{7u, 200}, {8u, 200}, {9u, 200}, {7u, 0}}) {
    const game::level::Level level = Crowded(seed, walls);
    const std::string tag =
        " (16 lines, " + std::to_string(walls) + " walls, seed " + std::to_string(seed) + ")";
    for (const bool fair : {false, true}) {
      jobs.push_back({std::string(fair ? "fair solve" : "solve") + tag,
                      [level, fair](const std::atomic<bool>* cancel) {
                        game::solver::SolveOptions options = game::solver::kShippedBounds;
                        options.Fair = fair;
                        options.Cancel = cancel;
                        return SolveWhy(game::solver::Solve(level, options));
                      }});
    }
    jobs.push_back({"difficulty" + tag, [level](const std::atomic<bool>* cancel) {
                      game::solver::SolveOptions options = game::solver::kShippedBounds;
                      options.Cancel = cancel;
                      const auto d = game::solver::Difficulty(level, options);
                      return d.Found ? "rated" : d.Why;
                    }});
    // The hint's planner as the game holds it: asked, then let go as the game ends.
    jobs.push_back({"hint planner" + tag,
                    [level](const std::atomic<bool>* cancel) {
                      game::GameState state;
                      game::solver::InstallLevel(state, level);
                      app::ThreadHintPlanner planner;
                      planner.Ask(1, state);
                      while (!cancel->load()) {
                        if (auto made = planner.Take()) return made->second.message;
                        std::this_thread::sleep_for(std::chrono::microseconds(200));
                      }
                      return std::string("let go");
                    },
                    false});
  }
  jobs.push_back({"generator (4 lines, par 12, 60 attempts)", [](const std::atomic<bool>* cancel) {
                    game::generator::Request ask;
                    ask.Seed = 5;
                    ask.Lines = 4;
                    ask.MinPar = ask.MaxPar = 12;
                    ask.Stop = cancel;
                    const auto made = game::generator::Generate(ask);
                    return made.Ok ? "made" : made.Why;
                  }});
  jobs.push_back({"daily maker (2026-12-17)",
                  [](const std::atomic<bool>* cancel) {
                    app::DailyMaker maker({2026, 12, 17});
                    while (!cancel->load() && !maker.Ready()) {
                      std::this_thread::sleep_for(std::chrono::microseconds(200));
                    }
                    return std::string(maker.Ready() ? "made" : "let go");
                  },
                  false});

  std::printf("%-52s %9s %9s %9s  %s\n", "computation", "median", "worst", "cpu worst",
              "(ms from flag to return, flag after 20, 150 and 600 ms)");
  for (const Job& job : jobs) {
    if (job.name.find(only) == std::string::npos) continue;
    std::vector<double> wall, cpu;
    std::string what;
    for (int r = 0; r < repeat; ++r) {
      for (const int delay : {20, 150, 600}) {
        const Stop stop = FlagToReturn(job.work, std::chrono::milliseconds(delay), &what);
        wall.push_back(stop.WallMs);
        cpu.push_back(stop.CpuMs);
      }
    }
    std::sort(wall.begin(), wall.end());
    const double cpu_worst = *std::max_element(cpu.begin(), cpu.end());
    const std::string cpu_text = job.own_thread ? std::to_string(cpu_worst).substr(0, 6) : "-";
    std::printf("%-52s %9.2f %9.2f %9s  %s\n", job.name.c_str(), wall[wall.size() / 2], wall.back(),
                cpu_text.c_str(), what.c_str());
    if (whole) {
      const std::atomic<bool> never{false};
      const auto started = Clock::now();
      const std::string answer = job.work(&never);
      std::printf("%-52s %9.0f %19s  uncancelled run: %s\n", "", MsSince(started), "",
                  answer.c_str());
    }
  }
  return 0;
}
