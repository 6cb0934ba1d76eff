#pragma once

// The daily level's date, its seed, and the best counts a player kept for each date.
//
// The bests' bytes, 32-bit little-endian signed integers: the version (1), the count N of dates
// that follow, then N triples (the date as YYYYMMDD, the best without hints, the best with
// hints), dates rising and each once, -1 where there is no best yet. Exactly 8 + 12 N bytes, N at
// most kMostDates: the oldest dates give way.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/records.h"
#include "game/storage.h"

namespace game {

struct DailyDate {
  std::int32_t Year = 1970, Month = 1, Day = 1;
  // "YYYY-MM-DD", the text the seed is made from.
  std::string Text() const;
  // YYYYMMDD, as the bests file keeps it.
  std::int32_t Number() const { return Year * 10000 + Month * 100 + Day; }
  bool operator==(const DailyDate&) const = default;
};

// A date written "YYYY-MM-DD" (years 1000 to 9999 of the Gregorian calendar), or nothing with
// what is wrong with it in *problem.
std::optional<DailyDate> ParseDailyDate(std::string_view text, std::string* problem);
// The UTC date of a count of days since 1970-01-01 (negative before it), and back.
DailyDate DateOfDay(std::int64_t days);
std::int64_t DayOfDate(const DailyDate& date);
// The date a YYYYMMDD number names, when it names one.
std::optional<DailyDate> DateOfNumber(std::int32_t number);

// FNV-1a, 64 bits, over the date's text: the seed of that date's level.
std::uint64_t DailySeed(std::string_view date_text);

struct DailyBests {
  static constexpr std::int32_t kVersion = 1;
  // A year and a day of dates are kept.
  static constexpr std::int32_t kMostDates = 366;

  struct Entry {
    std::int32_t Date = 0;  // YYYYMMDD
    Records::Best Best;
    bool operator==(const Entry&) const = default;
  };
  std::vector<Entry> Dates;  // rising, each date once

  Records::Best For(std::int32_t date) const;
  // The best of a date, where it is better than the one kept; true when it was. The oldest dates
  // give way past kMostDates.
  bool Keep(std::int32_t date, const Records::Best& best);
  bool operator==(const DailyBests&) const = default;
};

std::string EncodeDailyBests(const DailyBests& bests);
// Nothing, with the reason, when the bytes are not a bests file of this version.
std::optional<DailyBests> DecodeDailyBests(std::string_view bytes, std::string* problem);
// Two runs' or two tabs' bests together: each date's better counts, the newest dates kept.
DailyBests MergeDailyBests(const DailyBests& a, const DailyBests& b);

// A date's daily level played alone, as a shared level is: the level reached and the records of
// the levels beside the game are never read nor written. Its best is kept for its date among the
// daily bests of `keeper` (the files beside the game, the page's storage), read afresh before
// each save so that another run's bests stay; a damaged bests file is said once, counts as
// empty, and is left as it is.
class DailyStorage final : public Storage {
 public:
  DailyStorage(std::string bytes, DailyDate date, AloneFacts facts, Storage& keeper)
      : bytes_(std::move(bytes)), date_(date), facts_(std::move(facts)), keeper_(keeper) {}
  std::optional<LevelBytes> ReadLevel(std::int32_t n) override;
  std::string LevelName(std::int32_t) const override {
    return "the daily level of " + date_.Text();
  }
  std::int32_t LoadProgress() override { return 1; }
  void SaveProgress(std::int32_t) override {}
  // The date's bests as the records of level 1, the only one.
  std::optional<std::string> LoadRecords() override;
  void SaveRecords(const std::string& bytes) override;
  std::string RecordsName() const override { return keeper_.DailyBestsName(); }
  bool Shared() const override { return true; }
  AloneFacts Alone() const override { return facts_; }

 private:
  // The bests kept now; nothing, said once, when they are damaged.
  std::optional<DailyBests> Kept();

  std::string bytes_;
  DailyDate date_;
  AloneFacts facts_;
  Storage& keeper_;
  bool damaged_ = false;
};

}  // namespace game
