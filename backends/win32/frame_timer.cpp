// The Windows frame timer and the one request for a finer system timer.
#include "backends/win32/frame_timer.h"

#include <timeapi.h>

#include <algorithm>
#include <climits>

#include "backends/win32/win32_window.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace platform {

FineTimerResolution::FineTimerResolution() : raised_(timeBeginPeriod(1) == TIMERR_NOERROR) {}

FineTimerResolution::~FineTimerResolution() {
  if (raised_) timeEndPeriod(1);
}

std::unique_ptr<FrameTimer> FrameTimer::Create(float rate, Win32Window* window) {
  const int period = TickGrid::PeriodMs(rate);
  if (period == 0) return nullptr;
  std::unique_ptr<FrameTimer> self(new FrameTimer(period));
  self->window_ = window;
  // Windows 10 1803 and later; elsewhere the call fails and the plain timer is paced by the
  // system's timer resolution, 15.6 ms unless raised.
  self->timer_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                        TIMER_ALL_ACCESS);
  self->high_resolution_ = self->timer_ != nullptr;
  if (!self->timer_) {
    self->fine_resolution_ = std::make_unique<FineTimerResolution>();
    self->timer_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  }
  if (!self->timer_) return nullptr;
  LARGE_INTEGER due;
  due.QuadPart = -10000LL * period;  // relative, in 100 ns units
  if (!SetWaitableTimer(self->timer_, &due, period, nullptr, nullptr, FALSE)) return nullptr;
  return self;
}

namespace {
std::uint64_t Counter() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<std::uint64_t>(now.QuadPart);
}
std::uint64_t Frequency() {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<std::uint64_t>(frequency.QuadPart);
}
}  // namespace

FrameTimer::FrameTimer(int period_ms)
    : period_ms_(period_ms), grid_(period_ms, Frequency(), Counter()) {}

FrameTimer::~FrameTimer() {
  if (timer_) {
    CancelWaitableTimer(timer_);
    CloseHandle(timer_);
  }
}

int FrameTimer::Wait() {
  for (;;) {
    if (const std::uint64_t ticks = grid_.Take(Counter())) {
      // A signal left over from a tick counted already must not end the next wait at once.
      WaitForSingleObject(timer_, 0);
      return ticks > INT_MAX ? INT_MAX : static_cast<int>(ticks);
    }
    const DWORD r =
        MsgWaitForMultipleObjectsEx(1, &timer_, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (r == WAIT_OBJECT_0) {
      // The timer's own tick may come a hair before the counter's grid says so: it is the tick.
      const std::uint64_t ticks = grid_.Take(std::max(Counter(), grid_.Due()));
      return ticks > INT_MAX ? INT_MAX : static_cast<int>(ticks);
    }
    if (r == WAIT_OBJECT_0 + 1) {
      if (window_) {
        window_->PumpMessages();
      } else {
        for (MSG msg; PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);) DispatchMessageW(&msg);
      }
    } else if (r == WAIT_FAILED) {
      Sleep(1);
    }
  }
}

}  // namespace platform
