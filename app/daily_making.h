#pragma once

// The daily level made on a thread of its own while the window shows a line, so that a desktop
// player sees the window at once and Escape or closing it still ends the program at once.

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "game/daily.h"
#include "game/daily_level.h"

namespace platform {
class Input;
class Screen;
}  // namespace platform

namespace app {

// What the window shows while the level is made (the built-in font has no ellipsis).
inline constexpr const char* kMakingDailyText = "Making the daily level...";

// Makes the date's level on a thread started at once. The destructor asks the generator to stop
// and waits for it, which is within one of its solves, each bounded by counts.
class DailyMaker {
 public:
  explicit DailyMaker(const game::DailyDate& date);
  ~DailyMaker();
  DailyMaker(const DailyMaker&) = delete;
  DailyMaker& operator=(const DailyMaker&) = delete;

  // Whether the level, or the reason there is none, is there to take.
  bool Ready() const { return ready_.load(std::memory_order_acquire); }
  // Once ready: the level, or nothing with the reason.
  std::optional<game::DailyLevel> Take(std::string* problem);

 private:
  std::atomic<bool> stop_{false}, ready_{false};
  std::optional<game::DailyLevel> level_;
  std::string problem_;
  std::thread thread_;
};

// Shows kMakingDailyText until ready() says so, one frame at a time with wait() between them,
// on a canvas of its own, so the game's drawing state is as a start without it leaves it; what
// the pointer does meanwhile is thrown away. False when Escape or the close request comes first.
bool ShowWhileMaking(const std::function<bool()>& ready, platform::Input& input,
                     platform::Screen& screen, const std::function<void()>& wait);

}  // namespace app
