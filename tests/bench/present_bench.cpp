// What presenting a full frame every tick costs under X: the process's CPU per frame and the X
// server's. "surface" is the game window's own way (the window surface on X shared-memory
// images); "texture" is the alternative it was measured against, SDL's renderer with a streaming
// texture (choose the renderer with SDL_RENDER_DRIVER=opengl or software); "sdl-surface" is the
// window surface as SDL sets it up by default, backed by a GL texture.
//
//   present_bench [seconds] [surface|texture|sdl-surface]...

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "backends/sdl/app_title.h"
#include "backends/sdl/frame_timer.h"
#include "backends/sdl/sdl_window.h"
#include "bench_stats.h"
#include "platform/canvas.h"

namespace {

using Frame = std::vector<std::uint32_t>;

// Presents a new picture every tick for `seconds` and prints what it cost.
void Measure(const std::string& name, double seconds, platform::FrameTimer& timer,
             const std::function<void(const Frame&)>& present) {
  Frame frame(platform::Canvas::kWidth * platform::Canvas::kHeight);
  const int server = bench::XServerPid();
  const double frequency = double(SDL_GetPerformanceFrequency());
  auto now = [&] { return double(SDL_GetPerformanceCounter()) / frequency; };
  double present_wall = 0;
  timer.Wait();
  const double cpu_start = bench::ProcessCpuSeconds();
  const double server_start = bench::ProcessCpuSeconds(server);
  const double start = now();
  long frames = 0;
  while (now() - start < seconds) {
    // Different every frame, so nothing can skip the upload.
    const std::uint32_t colour = std::uint32_t(frames * 0x010203) & 0xFFFFFF;
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = colour ^ std::uint32_t(i & 0xFF);
    const double before = now();
    present(frame);
    present_wall += now() - before;
    timer.Wait();
    ++frames;
  }
  const double wall = now() - start;
  const double cpu = bench::ProcessCpuSeconds() - cpu_start;
  const double server_cpu = bench::ProcessCpuSeconds(server) - server_start;
  std::printf(
      "%-22s %4ld frames in %.2f s: process CPU %.2f ms/frame (%.1f %% of a core), present call "
      "%.2f ms wall, X server CPU %.2f ms/frame%s\n",
      name.c_str(), frames, wall, 1000 * cpu / double(frames), 100 * cpu / wall,
      1000 * present_wall / double(frames), 1000 * server_cpu / double(frames),
      server > 0 ? "" : " (server not found)");
}

int GameWindow(double seconds) {
  std::string error;
  auto window = platform::SdlWindow::Open(640, 640, &error);
  if (!window) {
    std::fprintf(stderr, "present_bench: %s\n", error.c_str());
    return 1;
  }
  auto timer = platform::FrameTimer::Create(60.0f, window.get());
  Measure("surface", seconds, *timer, [&](const Frame& f) { window->Present(f.data()); });
  return 0;
}

// The alternatives, set up with SDL directly; events are pumped once a frame.
int PlainSdl(bool texture, double seconds) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 1;
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);  // the game window's choice, when it ran first
  SDL_Window* window = SDL_CreateWindow("present_bench", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, 640, 640, 0);
  auto timer = platform::FrameTimer::Create(60.0f, nullptr);
  const int pitch = platform::Canvas::kWidth * 4;
  if (texture) {
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    SDL_Texture* tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_XRGB8888,
                                         SDL_TEXTUREACCESS_STREAMING, 640, 640);
    Measure(std::string("texture on ") + info.name, seconds, *timer, [&](const Frame& f) {
      SDL_UpdateTexture(tex, nullptr, f.data(), pitch);
      SDL_RenderCopy(renderer, tex, nullptr, nullptr);
      SDL_RenderPresent(renderer);
      SDL_PumpEvents();
    });
    SDL_DestroyTexture(tex);
    SDL_DestroyRenderer(renderer);
  } else {
    Measure("sdl-surface (GL-backed)", seconds, *timer, [&](const Frame& f) {
      SDL_Surface* surface = SDL_GetWindowSurface(window);
      SDL_ConvertPixels(640, 640, SDL_PIXELFORMAT_XRGB8888, f.data(), pitch,
                        surface->format->format, surface->pixels, surface->pitch);
      SDL_UpdateWindowSurface(window);
      SDL_PumpEvents();
    });
  }
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 5;
  std::vector<std::string> ways;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "surface") == 0 || std::strcmp(argv[i], "texture") == 0 ||
        std::strcmp(argv[i], "sdl-surface") == 0) {
      ways.push_back(argv[i]);
    } else {
      seconds = std::atof(argv[i]);
    }
  }
  if (ways.empty()) ways = {"surface", "texture", "sdl-surface"};
  platform::SetAppTitle("present_bench");
  for (const auto& way : ways) {
    const int status = way == "surface" ? GameWindow(seconds) : PlainSdl(way == "texture", seconds);
    if (status != 0) return status;
  }
  return 0;
}
