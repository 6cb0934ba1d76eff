// What presenting a full frame every tick costs under X: the process's CPU per frame and the X
// server's, for each way of presenting.
//
//   present_bench [seconds] [surface|texture]...
//
// Set SDL_RENDER_DRIVER (opengl, software) to choose the renderer behind the texture path.

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_stats.h"
#include "platform/canvas.h"
#include "platform/frame_timer.h"
#include "platform/sdl_window.h"

namespace {

int Run(platform::PresentPath path, const char* name, double seconds) {
  std::string error;
  auto window = platform::SdlWindow::Open(640, 640, &error, path);
  if (!window) {
    std::fprintf(stderr, "present_bench: %s\n", error.c_str());
    return 1;
  }
  auto timer = platform::FrameTimer::Create(60.0f, window.get());
  std::vector<std::uint32_t> frame(platform::Canvas::kWidth * platform::Canvas::kHeight);
  const int server = bench::XServerPid();
  const double frequency = double(SDL_GetPerformanceFrequency());
  auto now = [&] { return double(SDL_GetPerformanceCounter()) / frequency; };

  // Time the present calls alone too, so the figure can be told apart from the timer's share.
  double present_wall = 0;
  timer->Wait();
  const double cpu_start = bench::ProcessCpuSeconds();
  const double server_start = bench::ProcessCpuSeconds(server);
  const double start = now();
  long frames = 0;
  while (now() - start < seconds) {
    // A new picture every frame, so nothing can skip the upload.
    const std::uint32_t colour = std::uint32_t(frames * 0x010203) & 0xFFFFFF;
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = colour ^ std::uint32_t(i & 0xFF);
    const double before = now();
    window->Present(frame.data());
    present_wall += now() - before;
    window->PumpEvents();
    timer->Wait();
    ++frames;
  }
  const double wall = now() - start;
  const double cpu = bench::ProcessCpuSeconds() - cpu_start;
  const double server_cpu = bench::ProcessCpuSeconds(server) - server_start;
  const char* driver = std::getenv("SDL_RENDER_DRIVER");
  std::printf(
      "%-8s%s%-9s %5ld frames in %.2f s: process CPU %.2f ms/frame (%.1f %% of a core), "
      "present call %.2f ms wall, X server CPU %.2f ms/frame%s\n",
      name, path == platform::PresentPath::kStreamingTexture ? " on " : "",
      path == platform::PresentPath::kStreamingTexture ? (driver ? driver : "default") : "", frames,
      wall, 1000 * cpu / double(frames), 100 * cpu / wall, 1000 * present_wall / double(frames),
      1000 * server_cpu / double(frames), server > 0 ? "" : " (server not found)");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 5;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "surface") == 0 || std::strcmp(argv[i], "texture") == 0) {
      paths.push_back(argv[i]);
    } else {
      seconds = std::atof(argv[i]);
    }
  }
  if (paths.empty()) paths = {"surface", "texture"};
  for (const auto& p : paths) {
    const bool texture = p == "texture";
    if (Run(texture ? platform::PresentPath::kStreamingTexture
                    : platform::PresentPath::kWindowSurface,
            p.c_str(), seconds) != 0)
      return 1;
  }
  return 0;
}
