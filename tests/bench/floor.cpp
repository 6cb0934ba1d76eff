// The floor the running game is measured against: a bare program that only clears a 640 x 640
// frame and presents it, every frame, on the game's 16 ms timer. It draws nothing else, reads no
// files and skips no frame.
//
//   floor sdl-default      presents as a bare SDL program does: SDL_CreateRenderer with no flags
//                          and no hints (OpenGL on llvmpipe under Xvfb), RenderClear, RenderPresent
//   floor window-surface   presents through the game's path: the window surface with framebuffer
//                          acceleration off (X shared-memory images), filled and updated whole
//
// It runs until it is closed or sent SIGTERM (or for `seconds`, when given). Like the game, it
// writes one line per present to $SKERRILAN_FRAME_LOG: wall-clock ns since the epoch, then 1.

#include <SDL.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "backends/sdl/frame_timer.h"

namespace {

std::int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  const bool surface_path = argc > 1 && std::strcmp(argv[1], "window-surface") == 0;
  if (argc < 2 || (!surface_path && std::strcmp(argv[1], "sdl-default") != 0)) {
    std::fprintf(stderr, "usage: floor sdl-default|window-surface [seconds]\n");
    return 2;
  }
  const double seconds = argc > 2 ? std::atof(argv[2]) : 0;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "floor: %s\n", SDL_GetError());
    return 1;
  }
  if (surface_path) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Window* window =
      SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 640, 0);
  SDL_Renderer* renderer = surface_path ? nullptr : SDL_CreateRenderer(window, -1, 0);
  if (!window || (!surface_path && !renderer)) {
    std::fprintf(stderr, "floor: %s\n", SDL_GetError());
    return 1;
  }
  if (renderer) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    std::fprintf(stderr, "floor: SDL renderer %s\n", info.name);
  }
  auto timer = platform::FrameTimer::Create(60.0f, nullptr);
  std::vector<std::int64_t> presents;
  presents.reserve(1 << 16);
  const std::int64_t until = seconds > 0 ? NowNs() + std::int64_t(seconds * 1e9) : 0;
  for (bool running = true; running;) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT) running = false;
    }
    if (surface_path) {
      SDL_Surface* surface = SDL_GetWindowSurface(window);
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 255, 255));
      SDL_UpdateWindowSurface(window);
    } else {
      SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
      SDL_RenderClear(renderer);
      SDL_RenderPresent(renderer);
    }
    presents.push_back(NowNs());
    if (until && presents.back() >= until) break;
    timer->Wait();
  }
  if (const char* path = std::getenv("SKERRILAN_FRAME_LOG"); path && *path) {
    if (std::FILE* out = std::fopen(path, "w")) {
      for (std::int64_t t : presents) std::fprintf(out, "%lld 1\n", (long long)t);
      std::fclose(out);
    }
  }
  if (renderer) SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
