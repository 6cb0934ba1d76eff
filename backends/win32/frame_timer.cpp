#include "backends/win32/frame_timer.h"

#include <timeapi.h>

#include "backends/win32/win32_window.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace platform {

std::unique_ptr<FrameTimer> FrameTimer::Create(float rate, Win32Window* window) {
  if (!(rate > 0)) return nullptr;
  const int period = static_cast<int>(1000.0 / rate);
  if (period < 1) return nullptr;
  std::unique_ptr<FrameTimer> self(new FrameTimer);
  self->window_ = window;
  self->period_ms_ = period;
  // Windows 10 1803 and later; elsewhere the call fails and the plain timer is paced by the
  // system's timer resolution, 15.6 ms unless raised.
  self->timer_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                        TIMER_ALL_ACCESS);
  self->high_resolution_ = self->timer_ != nullptr;
  if (!self->timer_) {
    self->raised_resolution_ = timeBeginPeriod(1) == TIMERR_NOERROR;
    self->timer_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  }
  if (!self->timer_) return nullptr;
  QueryPerformanceFrequency(&self->frequency_);
  QueryPerformanceCounter(&self->start_);
  LARGE_INTEGER due;
  due.QuadPart = -10000LL * period;  // relative, in 100 ns units
  if (!SetWaitableTimer(self->timer_, &due, period, nullptr, nullptr, FALSE)) return nullptr;
  return self;
}

FrameTimer::~FrameTimer() {
  if (timer_) {
    CancelWaitableTimer(timer_);
    CloseHandle(timer_);
  }
  if (raised_resolution_) timeEndPeriod(1);
}

std::uint64_t FrameTimer::TicksNow() const {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const auto elapsed = static_cast<std::uint64_t>(now.QuadPart - start_.QuadPart);
  const auto per_tick = static_cast<std::uint64_t>(frequency_.QuadPart) * period_ms_;
  // Whole ticks: elapsed * 1000 / (frequency * period), split so the product cannot overflow.
  return elapsed / per_tick * 1000 + elapsed % per_tick * 1000 / per_tick;
}

int FrameTimer::Wait() {
  for (;;) {
    const std::uint64_t ticks = TicksNow();
    if (ticks > taken_) {
      const auto n = static_cast<int>(ticks - taken_);
      taken_ = ticks;
      // A signal left over from a tick counted already must not end the next wait at once.
      WaitForSingleObject(timer_, 0);
      return n;
    }
    const DWORD r =
        MsgWaitForMultipleObjectsEx(1, &timer_, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (r == WAIT_OBJECT_0) {
      // The timer's own tick may come a hair before the counter's grid says so: it is the tick.
      const std::uint64_t now = TicksNow();
      const auto n = static_cast<int>(now > taken_ ? now - taken_ : 1);
      taken_ = now > taken_ ? now : taken_ + 1;
      return n;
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
