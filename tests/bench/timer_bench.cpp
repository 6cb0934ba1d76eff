// The frame timer's pace over a run: ticks per second (62.5 expected at the rate 60), the spread
// of the intervals between the returns of Wait, and the CPU the process used meanwhile.
//
//   timer_bench [seconds] [--window] [--work-ms N]
//
// --window opens the game window (needs DISPLAY) so the waits dispatch its events, as in the game;
// --work-ms busies the thread for N ms after each wait, like a frame being computed.

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "backends/sdl/frame_timer.h"
#include "backends/sdl/sdl_window.h"
#include "bench_stats.h"

int main(int argc, char** argv) {
  double seconds = 10;
  bool with_window = false;
  double work_ms = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--window") == 0) {
      with_window = true;
    } else if (std::strcmp(argv[i], "--work-ms") == 0 && i + 1 < argc) {
      work_ms = std::atof(argv[++i]);
    } else {
      seconds = std::atof(argv[i]);
    }
  }

  std::unique_ptr<platform::SdlWindow> window;
  if (with_window) {
    std::string error;
    window = platform::SdlWindow::Open(640, 640, &error);
    if (!window) {
      std::fprintf(stderr, "timer_bench: %s\n", error.c_str());
      return 1;
    }
  }
  auto timer = platform::FrameTimer::Create(60.0f, window.get());
  const double frequency = double(SDL_GetPerformanceFrequency());
  auto now = [&] { return double(SDL_GetPerformanceCounter()) / frequency; };

  timer->Wait();  // start on a tick boundary
  const double cpu_start = bench::ProcessCpuSeconds();
  const double start = now();
  double last = start;
  long ticks = 0;
  long waits = 0;
  long multi = 0;
  std::vector<double> intervals_ms;
  while (last - start < seconds) {
    if (work_ms > 0) {
      const double until = now() + work_ms / 1000;
      while (now() < until) {
      }
    }
    const int n = timer->Wait();
    const double t = now();
    ticks += n;
    ++waits;
    if (n > 1) ++multi;
    intervals_ms.push_back((t - last) * 1000);
    last = t;
  }
  const double wall = last - start;
  const double cpu = bench::ProcessCpuSeconds() - cpu_start;

  std::printf("period %d ms, %s, work %.1f ms per frame, %.2f s\n", timer->PeriodMs(),
              with_window ? "waits dispatch window events" : "no window", work_ms, wall);
  std::printf("ticks per second   %.3f (62.5 expected)\n", double(ticks) / wall);
  std::printf("waits per second   %.3f, %ld waits returned more than 1 tick\n",
              double(waits) / wall, multi);
  std::printf("interval median    %.3f ms\n", bench::Percentile(intervals_ms, 0.5));
  std::printf("interval 99th pct  %.3f ms\n", bench::Percentile(intervals_ms, 0.99));
  std::printf("interval max       %.3f ms\n", bench::Percentile(intervals_ms, 1.0));
  std::printf("process CPU        %.3f s = %.2f %% of one core", cpu, 100 * cpu / wall);
  if (work_ms > 0) std::printf(" (busy work included)");
  std::printf("\n");
  return 0;
}
