#pragma once

// The daily level as a front end starts it: today's UTC date, the level made for a date and the
// storage that plays it alone, keeping its best beside the player's other files.

#include <memory>
#include <string>

#include "game/daily.h"
#include "game/daily_level.h"
#include "game/storage.h"

namespace app {

// Today's date in UTC, from the system's clock.
game::DailyDate TodayUtc();

// How the rules' page calls the date's level: "Today's level (2026-12-17)" on that day, "The
// daily level of 2026-12-16" on any other.
std::string DailyTitle(const game::DailyDate& date, const game::DailyDate& today);

// The storage that plays the date's daily level alone and keeps its best among keeper's daily
// bests; nullptr with the reason where no level is made.
std::unique_ptr<game::Storage> DailyLevelStorage(const game::DailyDate& date, game::Storage& keeper,
                                                 std::string* problem);
// The same for the date's level made elsewhere (the page's worker).
std::unique_ptr<game::Storage> DailyLevelStorage(const game::DailyDate& date,
                                                 game::DailyLevel level, game::Storage& keeper);

}  // namespace app
