// The daily level's dates and seed, and the bests kept per date with their bytes.

#include "game/daily.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/little_endian.h"
#include "platform/printable.h"

namespace game {

namespace {

// The file begins with two ints, version and count, and each date then takes three: the date, the
// plain best and the hinted best.
constexpr std::size_t kHeaderBytes = 2 * platform::kIntBytes;
constexpr std::size_t kEntryBytes = 3 * platform::kIntBytes;

// Gregorian rule: 1900 is not a leap year and 2000 is.
bool Leap(std::int32_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// month must be 1 to 12, else kDays is read out of range; Valid tests the month first, and &&
// stops before this call.
std::int32_t DaysIn(std::int32_t year, std::int32_t month) {
  static constexpr std::int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && Leap(year) ? 29 : kDays[month - 1];
}

bool Valid(const DailyDate& d) {
  return d.Year >= 1000 && d.Year <= 9999 && d.Month >= 1 && d.Month <= 12 && d.Day >= 1 &&
         d.Day <= DaysIn(d.Year, d.Month);
}

// kNone stands for no best yet, so the other value wins; otherwise the smaller count wins:
// Better(kNone, 7) is 7 and Better(9, 7) is 7.
std::int32_t Better(std::int32_t a, std::int32_t b) {
  if (a == Records::kNone) return b;
  if (b == Records::kNone) return a;
  return std::min(a, b);
}

// The newest kMostDates.
void Trim(std::vector<DailyBests::Entry>& dates) {
  // Dates is kept in ascending order, so the oldest lie at the front and are the ones erased.
  if (dates.size() > DailyBests::kMostDates) {
    dates.erase(dates.begin(), dates.end() - DailyBests::kMostDates);
  }
}

}  // namespace

std::string DailyDate::Text() const {
  char text[16];
  // Zero-padded: year 1234, month 5, day 6 gives "1234-05-06"; valid years are four digits, so 16
  // bytes is enough.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", int(Year), int(Month), int(Day));
  return text;
}

// problem must not be null, as every refusal writes to it. The shape is checked first, exactly ten
// characters with dashes at 4 and 7 and digits elsewhere, and then the values, each with its own
// message.
std::optional<DailyDate> ParseDailyDate(std::string_view text, std::string* problem) {
  // Built in steps: GCC 12 at -O3 warns of an overlap in the one-expression form.
  std::string shown = "'";
  shown += platform::Printable(text, 20);
  shown += '\'';
  // Called only once the text has ten characters, so every index it reads lies inside the text.
  auto digits = [&](std::size_t from, std::size_t count) -> std::optional<std::int32_t> {
    std::int32_t value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  const bool shaped = text.size() == 10 && text[4] == '-' && text[7] == '-';
  const auto year = shaped ? digits(0, 4) : std::nullopt;
  const auto month = shaped ? digits(5, 2) : std::nullopt;
  const auto day = shaped ? digits(8, 2) : std::nullopt;
  if (!year || !month || !day) {
    *problem = shown + " is not a date written YYYY-MM-DD";
    return std::nullopt;
  }
  const DailyDate date{*year, *month, *day};
  // Four digits cannot pass 9999, so only a leading 0 reaches this branch; a 29th of February
  // outside a leap year reaches the last one, which says the month has 28 days.
  if (date.Year < 1000) {
    *problem = shown + " is before the year 1000";
  } else if (date.Month < 1 || date.Month > 12) {
    *problem = shown + " has no month " + std::to_string(date.Month);
  } else if (!Valid(date)) {
    *problem = shown + " is no day: that month has " +
               std::to_string(DaysIn(date.Year, date.Month)) + " days";
  } else {
    return date;
  }
  return std::nullopt;
}

DailyDate DateOfDay(std::int64_t days) {
  // Days to the civil calendar in eras of 400 years, counted from 0000-03-01.
  const std::int64_t z = days + 719468;
  // Floor division into eras of 146,097 days, 400 years, so days before the count's start land in
  // a negative era.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2);
  return {static_cast<std::int32_t>(year), static_cast<std::int32_t>(month),
          static_cast<std::int32_t>(day)};
}

// The inverse of DateOfDay: DayOfDate(DateOfDay(n)) is n, and both use the same March-based year
// and 400-year eras.
std::int64_t DayOfDate(const DailyDate& date) {
  const std::int64_t y = date.Year - (date.Month <= 2);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (date.Month + (date.Month > 2 ? -3 : 9)) + 2) / 5 + date.Day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::optional<DailyDate> DateOfNumber(std::int32_t number) {
  // The number packs year * 10000 + month * 100 + day; negative numbers and impossible dates give
  // nullopt, and Valid's year range makes every accepted number eight digits.
  const DailyDate date{number / 10000, number / 100 % 100, number % 100};
  if (number < 0 || !Valid(date)) return std::nullopt;
  return date;
}

std::uint64_t DailySeed(std::string_view date_text) {
  // 64-bit FNV-1a over the bytes of the text, so the same text always gives the same seed, and any
  // other spelling of one date gives another.
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const char c : date_text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  return hash;
}

Records::Best DailyBests::For(std::int32_t date) const {
  // Binary search on Dates, which has to stay sorted by Date with no repeats; a date not kept
  // gives a default Best.
  const auto at = std::lower_bound(Dates.begin(), Dates.end(), date,
                                   [](const Entry& e, std::int32_t d) { return e.Date < d; });
  return at != Dates.end() && at->Date == date ? at->Best : Records::Best{};
}

bool DailyBests::Keep(std::int32_t date, const Records::Best& best) {
  auto at = std::lower_bound(Dates.begin(), Dates.end(), date,
                             [](const Entry& e, std::int32_t d) { return e.Date < d; });
  // A new date is inserted at its sorted place, so the order For depends on is kept.
  if (at == Dates.end() || at->Date != date) at = Dates.insert(at, Entry{date, {}});
  const Records::Best was = at->Best;
  // Each count is merged on its own: a kept best of (9, kNone) with a new (7, 12) becomes (7, 12).
  at->Best = {Better(was.Plain, best.Plain), Better(was.Hinted, best.Hinted)};
  const Records::Best now = at->Best;
  Trim(Dates);
  // A date older than all those kept is gone at once.
  return now != was && For(date) == now;
}

std::string EncodeDailyBests(const DailyBests& bests) {
  // Version, count, then date, plain and hinted for each entry, every value little-endian, the
  // order DecodeDailyBests reads back.
  std::string bytes;
  platform::AppendLittleEndian(bytes, DailyBests::kVersion);
  platform::AppendLittleEndian(bytes, static_cast<std::int32_t>(bests.Dates.size()));
  for (const auto& entry : bests.Dates) {
    platform::AppendLittleEndian(bytes, entry.Date);
    platform::AppendLittleEndian(bytes, entry.Best.Plain);
    platform::AppendLittleEndian(bytes, entry.Best.Hinted);
  }
  return bytes;
}

// problem may be null. Besides the header and size, every entry needs a real date, a date above
// the one before it, which rules out repeats and keeps For's search valid, and counts no lower
// than kNone.
std::optional<DailyBests> DecodeDailyBests(std::string_view bytes, std::string* problem) {
  auto refuse = [&](std::string why) -> std::optional<DailyBests> {
    if (problem) *problem = std::move(why);
    return std::nullopt;
  };
  if (auto wrong = WrongHeader(bytes, kHeaderBytes, DailyBests::kVersion)) return refuse(*wrong);
  // The i-th little-endian int of the file: 1 is the count, and entry i sits at 2 + 3i to 4 + 3i.
  auto at = [&](std::size_t i) { return platform::GetLittleEndian(bytes.data() + i * 4); };
  const std::int32_t count = at(1);
  if (count < 0 || count > DailyBests::kMostDates) {
    return refuse("it speaks of " + std::to_string(count) + " dates, not 0 to " +
                  std::to_string(DailyBests::kMostDates));
  }
  // count has been bounded by kMostDates, so this product stays small.
  const std::size_t want = kHeaderBytes + kEntryBytes * static_cast<std::size_t>(count);
  if (bytes.size() != want) {
    return refuse("it has " + std::to_string(bytes.size()) + " bytes where its " +
                  std::to_string(count) + " dates need " + std::to_string(want));
  }
  DailyBests bests;
  bests.Dates.resize(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < bests.Dates.size(); ++i) {
    auto& entry = bests.Dates[i];
    entry = {at(2 + 3 * i), {at(3 + 3 * i), at(4 + 3 * i)}};
    const std::string which = "entry " + std::to_string(i + 1);
    if (!DateOfNumber(entry.Date)) {
      return refuse(which + "'s date, " + std::to_string(entry.Date) + ", is no date");
    }
    if (i > 0 && entry.Date <= bests.Dates[i - 1].Date) {
      return refuse(which + "'s date, " + std::to_string(entry.Date) +
                    ", does not follow the one before");
    }
    if (entry.Best.Plain < Records::kNone || entry.Best.Hinted < Records::kNone) {
      return refuse(which + " has a count below -1");
    }
  }
  return bests;
}

DailyBests MergeDailyBests(const DailyBests& a, const DailyBests& b) {
  // a is the base; each of b's dates goes through Keep, so a date in both keeps the smaller count
  // of each kind, and only the newest kMostDates survive.
  DailyBests merged = a;
  for (const auto& entry : b.Dates) merged.Keep(entry.Date, entry.Best);
  return merged;
}

std::optional<LevelBytes> DailyStorage::ReadLevel(std::int32_t n) {
  // The daily run has one level, 1, whose bytes are the day's level.
  if (n != 1) return std::nullopt;
  return LevelBytes{bytes_, static_cast<std::int64_t>(bytes_.size())};
}

std::optional<DailyBests> DailyStorage::Kept() {
  // Once the file has failed to decode, damaged_ stays set, so the file is neither read again nor
  // written over in this run.
  if (damaged_) return std::nullopt;
  const std::optional<std::string> bytes = keeper_.LoadDailyBests();
  // No bytes at all means no bests yet, an empty set.
  if (!bytes) return DailyBests{};
  std::string problem;
  std::optional<DailyBests> bests = DecodeDailyBests(*bytes, &problem);
  if (!bests) {
    damaged_ = true;
    // Nothing is lost: the file stays as it is for the player to look at.
    std::fprintf(stderr,
                 "skerrilan: the daily bests in %s are damaged (%s); they are left as they are "
                 "and this run keeps no best for %s\n",
                 keeper_.DailyBestsName().c_str(), problem.c_str(), date_.Text().c_str());
  }
  return bests;
}

std::optional<std::string> DailyStorage::LoadRecords() {
  Records records;
  records.Highest = 1;
  // The day's best is presented as level 1's record, with 1 as the highest level; damaged bests
  // show as none.
  records.Levels = {Kept().value_or(DailyBests{}).For(date_.Number())};
  return EncodeRecords(records);
}

void DailyStorage::SaveRecords(const std::string& bytes) {
  // Bytes that do not decode as records are dropped without saving.
  const std::optional<Records> records = DecodeRecords(bytes, nullptr);
  if (!records) return;
  std::optional<DailyBests> bests = Kept();
  // Nothing is written when the kept bests are damaged, which leaves that file untouched, or when
  // Keep reports no change.
  if (bests && bests->Keep(date_.Number(), records->For(1))) {
    keeper_.SaveDailyBests(EncodeDailyBests(*bests));
  }
}

}  // namespace game
