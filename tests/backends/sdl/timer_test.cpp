// The frame timer: its period and its wait. The grid it keeps is tested in tests/platform.

#include <chrono>
#include <cmath>
#include <thread>

#include "backends/sdl/frame_timer.h"
#include "window_fixture.h"

namespace {

using platform::FrameTimer;

TEST(FrameTimerCreate, PeriodIsThousandOverRateTruncated) {
  struct Case {
    float rate;
    int period_ms;  // 0: no timer
  };
  const Case cases[] = {
      {60.0f, 16}, {30.0f, 33}, {62.5f, 16},  {1000.0f, 1}, {1.0f, 1000},
      {0.0f, 0},   {-60.0f, 0}, {1500.0f, 0}, {NAN, 0},     {INFINITY, 0},
  };
  for (const Case& c : cases) {
    auto timer = FrameTimer::Create(c.rate, nullptr);
    if (c.period_ms == 0) {
      EXPECT_EQ(timer, nullptr) << "rate " << c.rate;
    } else {
      ASSERT_NE(timer, nullptr) << "rate " << c.rate;
      EXPECT_EQ(timer->PeriodMs(), c.period_ms) << "rate " << c.rate;
    }
  }
}

TEST(FrameTimerWait, LongFrameIsReportedNotMadeUp) {
  auto timer = FrameTimer::Create(60.0f, nullptr);
  ASSERT_NE(timer, nullptr);
  timer->Wait();
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_GE(timer->Wait(), 2);
  // The ticks of the long frame are taken: the next wait blocks for a new one.
  const auto before = std::chrono::steady_clock::now();
  EXPECT_GE(timer->Wait(), 1);
  EXPECT_GT(std::chrono::steady_clock::now(), before);
}

class TimerWithWindowTest : public ::testing::Test, protected xtest::WindowFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenWindow()); }
  void TearDown() override {
    SDL_EventState(SDL_WINDOWEVENT, SDL_ENABLE);
    SDL_EventState(SDL_QUIT, SDL_ENABLE);
    CloseWindow();
  }
};

TEST_F(TimerWithWindowTest, WaitHandsTheWindowItsEvents) {
  auto timer = FrameTimer::Create(60.0f, window_.get());
  ASSERT_NE(timer, nullptr);
  const auto mark = Mark();
  auto closed = [&] {
    return Saw(mark, [](auto& e) { return IsWindowEvent(e, SDL_WINDOWEVENT_CLOSE); });
  };
  x_.SendDeleteRequest(xwindow_);
  for (int i = 0; i < 125 && !closed(); ++i) timer->Wait();
  ASSERT_TRUE(closed()) << "two seconds of waits never took in the close request";
  // Drop whatever the waits might have left queued: the request now counts only if a wait
  // already handed it to the window.
  SDL_EventState(SDL_WINDOWEVENT, SDL_IGNORE);
  SDL_EventState(SDL_QUIT, SDL_IGNORE);
  EXPECT_EQ(window_->CloseRequested(), 1);
}

}  // namespace
