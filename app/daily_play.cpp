// Today's date, the daily level's title and its storage, for the desktop and the page alike.

#include "app/daily_play.h"

#include <chrono>
#include <optional>
#include <utility>

namespace app {

// The seconds since the epoch are floored to whole days, so a time before the epoch still lands on
// its own day: -1 s gives day -1, where truncation would give day 0.
game::DailyDate TodayUtc() {
  using namespace std::chrono;
  const auto seconds = duration_cast<std::chrono::seconds>(system_clock::now().time_since_epoch());
  return game::DateOfDay(floor<days>(seconds).count());
}

std::string DailyTitle(const game::DailyDate& date, const game::DailyDate& today) {
  // Only the date equal to today gets the "Today's level" wording.
  return date == today ? "Today's level (" + date.Text() + ")"
                       : "The daily level of " + date.Text();
}

std::unique_ptr<game::Storage> DailyLevelStorage(const game::DailyDate& date, game::Storage& keeper,
                                                 std::string* problem) {
  // Here the level is made on the calling thread, with no way to stop it early, and then handed to
  // the overload below.
  std::optional<game::DailyLevel> level = game::MakeDailyLevel(date, problem);
  if (!level) return nullptr;
  return DailyLevelStorage(date, std::move(*level), keeper);
}

std::unique_ptr<game::Storage> DailyLevelStorage(const game::DailyDate& date,
                                                 game::DailyLevel level, game::Storage& keeper) {
  // The title compares against the date at the moment the storage is made.
  game::Storage::AloneFacts facts{DailyTitle(date, TodayUtc()), level.Par, level.FairPar};
  return std::make_unique<game::DailyStorage>(std::move(level.Bytes), date, std::move(facts),
                                              keeper);
}

}  // namespace app
