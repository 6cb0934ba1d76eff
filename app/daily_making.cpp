// The daily level's thread and the line the window shows until the level is there.

#include "app/daily_making.h"

#include <utility>

#include "platform/canvas.h"
#include "platform/input.h"
#include "platform/screen.h"

namespace app {

DailyMaker::DailyMaker(const game::DailyDate& date) {
  thread_ = std::thread([this, date] {
    level_ = game::MakeDailyLevel(date, &problem_, &stop_);
    ready_.store(true, std::memory_order_release);
  });
}

DailyMaker::~DailyMaker() {
  stop_.store(true, std::memory_order_relaxed);
  thread_.join();
}

std::optional<game::DailyLevel> DailyMaker::Take(std::string* problem) {
  if (!Ready()) return std::nullopt;
  *problem = problem_;
  return std::move(level_);
}

bool ShowWhileMaking(const std::function<bool()>& ready, platform::Input& input,
                     platform::Screen& screen, const std::function<void()>& wait) {
  bool shown = false;
  for (;;) {
    input.MotionX();
    input.MotionY();
    input.LeftPresses();
    if (input.KeyHits(platform::kKeyEscape) != 0 || input.CloseRequested() != 0) return false;
    if (ready()) return true;
    if (!shown) {
      // The game's own colours, the line in the middle; the screen repaints it as it stands.
      platform::Canvas canvas;
      canvas.SetClearColor(255, 255, 255);
      canvas.Cls();
      canvas.SetColor(64, 64, 64);
      canvas.DrawText(kMakingDailyText,
                      float((platform::Canvas::kWidth - canvas.TextWidth(kMakingDailyText)) / 2),
                      float((platform::Canvas::kHeight - canvas.TextHeight(kMakingDailyText)) / 2));
      screen.PresentAll(canvas);
      shown = true;
    }
    wait();
  }
}

}  // namespace app
