#pragma once

// The daily level of a date: the generator's level for the date's seed, with options fixed for
// every date, so that every build makes the same level from the same date.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "game/daily.h"

namespace game {

struct DailyLevel {
  std::string Bytes;  // the level file's
  std::int32_t Par = 0, FairPar = 0;
};

// The level, or nothing with the reason where the generator met none within its counts. Setting
// *stop from another thread ends the making early, with no level.
std::optional<DailyLevel> MakeDailyLevel(const DailyDate& date, std::string* problem,
                                         const std::atomic<bool>* stop = nullptr);

}  // namespace game
