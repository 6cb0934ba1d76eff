// The 16 ms frame timer on SDL's performance counter, waiting in the window's event wait.

#include "backends/sdl/frame_timer.h"

#include <SDL.h>

#include <chrono>
#include <thread>

#include "backends/sdl/sdl_window.h"

namespace platform {

std::unique_ptr<FrameTimer> FrameTimer::Create(float rate, SdlWindow* window) {
  const int period_ms = TickGrid::PeriodMs(rate);
  if (period_ms == 0) return nullptr;
  return std::unique_ptr<FrameTimer>(new FrameTimer(period_ms, window));
}

FrameTimer::FrameTimer(int period_ms, SdlWindow* window)
    : grid_(period_ms, SDL_GetPerformanceFrequency(), SDL_GetPerformanceCounter()),
      window_(window) {}

int FrameTimer::Wait() {
  return grid_.Wait([] { return SDL_GetPerformanceCounter(); },
                    [this](std::uint64_t due, std::uint64_t now) {
                      if (window_) {
                        // SDL waits in whole milliseconds: rounded up rather than wake early
                        // and go round again.
                        window_->WaitEvents(int(grid_.MsUntil(due, now)));
                      } else {
                        std::this_thread::sleep_for(grid_.Until(due, now));
                      }
                    });
}

}  // namespace platform
