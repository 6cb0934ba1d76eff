// The frame timer: its period, exact tick times on any counter, and its wait.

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

// Tick n must fall at exactly n periods from the start, whatever the counter's frequency and
// however long the game runs: a rounded per-tick step would drift, and a 64-bit product would
// overflow within the year.
TEST(FrameTimerTicks, TickNFallsAtExactlyNPeriods) {
  const std::uint64_t frequencies[] = {1'000'000'000, 3'579'545, 19'200'000, 1'000};
  // The last one is two years of play.
  const std::uint64_t ticks[] = {1, 2, 3, 62, 63, 1'000'000, 125ull * 3600 * 24 * 365};
  for (std::uint64_t f : frequencies) {
    for (std::uint64_t n : ticks) {
      const std::uint64_t at = FrameTimer::CountsToTick(n, f, 16);
      EXPECT_EQ(FrameTimer::TicksAfter(at, f, 16), n) << "frequency " << f << ", tick " << n;
      EXPECT_EQ(FrameTimer::TicksAfter(at - 1, f, 16), n - 1)
          << "frequency " << f << ", tick " << n;
    }
  }
  EXPECT_EQ(FrameTimer::CountsToTick(225'000, 1'000'000'000, 16), 3'600'000'000'000ull);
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
