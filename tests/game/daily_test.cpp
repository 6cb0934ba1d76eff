// The daily level's dates, its seed, the bests kept per date and their bytes, and the storage
// that plays a date's level alone.

#include "game/daily.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/records.h"
#include "game/storage.h"
#include "platform/little_endian.h"

namespace {

using game::DailyBests;
using game::DailyDate;
using game::Records;

// Packs each value as four little-endian bytes, in order, so Ints({1, 0}) is eight bytes: a
// version of 1 followed by a count of zero dates, the whole of an empty set of bests.
std::string Ints(const std::vector<std::int32_t>& values) {
  std::string bytes;
  for (const std::int32_t v : values) platform::AppendLittleEndian(bytes, v);
  return bytes;
}

// Each accepted text must come back unchanged from Text() and survive the trip through Number()
// and DateOfNumber(); each refused text must give no date and exactly the message listed.
TEST(DailyDate, ReadsItsTextAndRefusesWhatIsNoDate) {
  struct Case {
    const char* text;
    const char* refused;  // "" for a date
  };
  const Case cases[] = {
      {"2026-12-17", ""},
      {"2000-02-29", ""},  // a leap year by the 400 rule
      {"2024-02-29", ""},
      {"1000-01-01", ""},
      {"9999-12-31", ""},
      {"2026-13-01", "'2026-13-01' has no month 13"},
      {"2026-00-10", "'2026-00-10' has no month 0"},
      {"1900-02-29", "'1900-02-29' is no day: that month has 28 days"},
      {"2026-04-31", "'2026-04-31' is no day: that month has 30 days"},
      {"2026-01-00", "'2026-01-00' is no day: that month has 31 days"},
      {"0999-12-31", "'0999-12-31' is before the year 1000"},
      {"yesterday", "'yesterday' is not a date written YYYY-MM-DD"},
      {"2026-1-17", "'2026-1-17' is not a date written YYYY-MM-DD"},
      {"2026/12/17", "'2026/12/17' is not a date written YYYY-MM-DD"},
      {"+026-12-17", "'+026-12-17' is not a date written YYYY-MM-DD"},
      {"2026-12-17 ", "'2026-12-17 ' is not a date written YYYY-MM-DD"},
      {"", "'' is not a date written YYYY-MM-DD"},
      {"2026-12-1\n", "'2026-12-1\\n' is not a date written YYYY-MM-DD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string problem;
    const auto date = game::ParseDailyDate(c.text, &problem);
    // An empty refusal marks the case as a date.
    if (*c.refused == '\0') {
      ASSERT_TRUE(date) << problem;
      EXPECT_EQ(date->Text(), c.text);
      EXPECT_EQ(game::DateOfNumber(date->Number()), date);
    } else {
      EXPECT_FALSE(date);
      EXPECT_EQ(problem, c.refused);
    }
  }
}

// Day 0 is 1970-01-01 and earlier days are negative; each case is checked in both directions, from
// day to date and from that date back to the same day.
TEST(DailyDate, CountsDaysFrom1970BothWays) {
  struct Case {
    std::int64_t days;
    const char* date;
  };
  const Case cases[] = {
      {0, "1970-01-01"},       {-1, "1969-12-31"},    {59, "1970-03-01"},
      {11016, "2000-02-29"},   {11017, "2000-03-01"}, {20439, "2025-12-17"},
      {20804, "2026-12-17"},   {20819, "2027-01-01"}, {2932896, "9999-12-31"},
      {-354285, "1000-01-01"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(game::DateOfDay(c.days).Text(), c.date) << c.days;
    EXPECT_EQ(game::DayOfDate(game::DateOfDay(c.days)), c.days) << c.date;
  }
  // Every day of four centuries follows the one before.
  DailyDate before = game::DateOfDay(10956);  // 1999-12-31
  // 146097 is the number of days in 400 Gregorian years, so starting at day 10957 (2000-01-01) the
  // loop reaches 2399-12-31. Every date's Number must be strictly above the one before, must be
  // accepted by DateOfNumber, and must map back to its own day.
  for (std::int64_t day = 10957; day < 10957 + 146097; ++day) {
    const DailyDate date = game::DateOfDay(day);
    ASSERT_GT(date.Number(), before.Number()) << date.Text();
    ASSERT_TRUE(game::DateOfNumber(date.Number())) << date.Text();
    ASSERT_EQ(game::DayOfDate(date), day) << date.Text();
    before = date;
  }
  EXPECT_EQ(before.Text(), "2399-12-31");
}

// FNV-1a over the ten bytes of the text, as docs/making-levels.md works it out.
TEST(DailySeed, IsFnv1a64OfTheDatesText) {
  EXPECT_EQ(game::DailySeed(""), 14695981039346656037u);  // the offset basis
  EXPECT_EQ(game::DailySeed("2026-12-17"), 1755863221694294976u);
  EXPECT_EQ(game::DailySeed("2027-01-01"), 16555414375628597224u);
  EXPECT_EQ(game::DailySeed("2000-02-29"), 9306350654545587450u);
}

// An unknown date reads as an empty Best. Keep returns true only when it changes something: 7 is
// worse than 6 and a second 6 is no better, so both return false. {-1, 4} adds the second count
// where there was none and leaves the first as it was, so the date ends up with {6, 4}.
TEST(DailyBests, KeepTheBetterCountPerDateAndTheNewestDates) {
  DailyBests bests;
  EXPECT_EQ(bests.For(20261217), Records::Best{});
  EXPECT_TRUE(bests.Keep(20261217, {6, -1}));
  EXPECT_FALSE(bests.Keep(20261217, {7, -1})) << "worse";
  EXPECT_FALSE(bests.Keep(20261217, {6, -1})) << "the same";
  EXPECT_TRUE(bests.Keep(20261217, {-1, 4})) << "the first with hints";
  EXPECT_TRUE(bests.Keep(20261216, {5, -1}));
  EXPECT_EQ(bests.For(20261217), (Records::Best{6, 4}));
  EXPECT_EQ(bests.Dates.front().Date, 20261216) << "dates rise";

  // Keeping kMostDates + 5 consecutive days drops the five oldest, so the front entry becomes day
  // 20005. After that, a date older than every kept date is refused and the size stays the same.
  // The full set must survive an encode and decode unchanged.
  DailyBests full;
  for (std::int64_t day = 0; day < DailyBests::kMostDates + 5; ++day) {
    full.Keep(game::DateOfDay(20000 + day).Number(), {int(day), -1});
  }
  ASSERT_EQ(full.Dates.size(), std::size_t{DailyBests::kMostDates});
  EXPECT_EQ(full.Dates.front().Date, game::DateOfDay(20005).Number()) << "the oldest gave way";
  EXPECT_FALSE(full.Keep(game::DateOfDay(20000).Number(), {0, -1})) << "older than all kept";
  EXPECT_EQ(full.Dates.size(), std::size_t{DailyBests::kMostDates});
  EXPECT_EQ(game::DecodeDailyBests(game::EncodeDailyBests(full), nullptr), full);
}

TEST(DailyBests, MergeTakesEachDatesBetterCounts) {
  DailyBests a, b;
  a.Keep(20261215, {5, -1});
  a.Keep(20261217, {9, 3});
  b.Keep(20261216, {4, -1});
  b.Keep(20261217, {7, -1});
  // For each date, the merge takes the lower of the two counts in each slot, and -1 means no
  // count. For 20261217 this gives 7 rather than 9, and 3 where the other side had none. Dates
  // found on only one side carry over as they are. Swapping the arguments gives the same result.
  const DailyBests merged = game::MergeDailyBests(a, b);
  EXPECT_EQ(merged.Dates, (std::vector<DailyBests::Entry>{
                              {20261215, {5, -1}}, {20261216, {4, -1}}, {20261217, {7, 3}}}));
  EXPECT_EQ(game::MergeDailyBests(b, a), merged);
}

TEST(DailyBests, BytesAreExactlyTheLayoutAndDamageIsNamed) {
  DailyBests bests;
  bests.Keep(20261217, {6, -1});
  // The layout is the version, the number of dates, and then three ints per date (its number and
  // its two counts). One date is therefore five ints, 20 bytes.
  EXPECT_EQ(game::EncodeDailyBests(bests), Ints({1, 1, 20261217, 6, -1}));
  struct Case {
    std::string bytes;
    const char* problem;  // "" for bests
  };
  // The header is 8 bytes and each date adds 12, and the length must match exactly: 16 bytes for
  // one date is short of 20, and 12 bytes for no dates is over 8. Dates must be real and strictly
  // rising, and no count may be below -1. Accepted bytes must re-encode byte for byte.
  const Case cases[] = {
      {Ints({1, 0}), ""},
      {Ints({1, 2, 20261216, 5, -1, 20261217, 6, 2}), ""},
      {"", "it has 0 bytes, too few for its header (8)"},
      {Ints({1}), "it has 4 bytes, too few for its header (8)"},
      {Ints({2, 0}), "its version is 2, not 1"},
      {Ints({1, -1}), "it speaks of -1 dates, not 0 to 366"},
      {Ints({1, 367}), "it speaks of 367 dates, not 0 to 366"},
      {Ints({1, 1, 20261217, 6}), "it has 16 bytes where its 1 dates need 20"},
      {Ints({1, 0, 0}), "it has 12 bytes where its 0 dates need 8"},
      {Ints({1, 1, 20261317, 6, -1}), "entry 1's date, 20261317, is no date"},
      {Ints({1, 1, -20261217, 6, -1}), "entry 1's date, -20261217, is no date"},
      {Ints({1, 2, 20261217, 5, -1, 20261217, 6, 2}),
       "entry 2's date, 20261217, does not follow the one before"},
      {Ints({1, 2, 20261217, 5, -1, 20261216, 6, 2}),
       "entry 2's date, 20261216, does not follow the one before"},
      {Ints({1, 1, 20261217, -2, -1}), "entry 1 has a count below -1"},
      {Ints({1, 1, 20261217, 3, -7}), "entry 1 has a count below -1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    std::string problem;
    const auto decoded = game::DecodeDailyBests(c.bytes, &problem);
    if (*c.problem == '\0') {
      ASSERT_TRUE(decoded) << problem;
      EXPECT_EQ(game::EncodeDailyBests(*decoded), c.bytes);
    } else {
      EXPECT_FALSE(decoded);
      EXPECT_EQ(problem, c.problem);
    }
  }
}

// The daily level played through its storage: level 1 alone, the date's best as its records,
// a finish kept among the other dates' bests, and the player's own files untouched.
class DailyStorageTest : public ::testing::Test {
 protected:
  // Each call makes a fresh storage for 2026-12-17 whose only level is the text "level", titled
  // "Today's level" with a par of 5. It keeps its bests in keeper, the same MemoryStorage that
  // holds the player's own files.
  game::DailyStorage Daily() {
    return game::DailyStorage("level", {2026, 12, 17}, {"Today's level", 5, 6}, keeper);
  }
  // Records the finish of level 1 with `commits` and re-encodes the records. When hinted is true,
  // the count goes into the second slot of Best, as the {4, 6} result below shows.
  static std::string Left(const std::string& records, int commits, bool hinted) {
    Records r = *game::DecodeRecords(records, nullptr);
    r.Left(1, commits, hinted);
    return game::EncodeRecords(r);
  }
  game::MemoryStorage keeper;
};

// Before the run, keeper holds the player's progress of 7, their own records and another date's
// best. All three must be unchanged afterwards.
TEST_F(DailyStorageTest, PlaysOneLevelAndKeepsItsBestForTheDate) {
  keeper.SaveProgress(7);
  keeper.SaveRecords("own records");
  DailyBests other;
  other.Keep(20261216, {3, -1});
  keeper.SaveDailyBests(game::EncodeDailyBests(other));

  game::DailyStorage daily = Daily();
  EXPECT_TRUE(daily.Shared());
  EXPECT_EQ(daily.Alone().Title, "Today's level");
  EXPECT_EQ(daily.Alone().Par, 5);
  ASSERT_TRUE(daily.ReadLevel(1));
  EXPECT_EQ(daily.ReadLevel(1)->Bytes, "level");
  EXPECT_FALSE(daily.ReadLevel(2)) << "the closing word follows";
  // Progress always reads as 1, and saving 2 does not reach keeper's progress, which is still 7 at
  // the end.
  EXPECT_EQ(daily.LoadProgress(), 1);
  daily.SaveProgress(2);

  const auto first = daily.LoadRecords();
  ASSERT_TRUE(first);
  EXPECT_EQ(game::DecodeRecords(*first, nullptr)->For(1), Records::Best{}) << "none for this date";
  daily.SaveRecords(Left(*first, 8, false));
  // The best kept is the lower count, 8.
  daily.SaveRecords(Left(*first, 9, false));  // a worse run changes nothing
  // A new storage for the same date reads back the 8 saved by the earlier one.
  game::DailyStorage next_run = Daily();
  EXPECT_EQ(game::DecodeRecords(*next_run.LoadRecords(), nullptr)->For(1), (Records::Best{8, -1}));

  const auto kept = game::DecodeDailyBests(*keeper.LoadDailyBests(), nullptr);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->For(20261216), (Records::Best{3, -1})) << "another date's best stays";
  EXPECT_EQ(kept->For(20261217), (Records::Best{8, -1}));
  EXPECT_EQ(keeper.Progress(), 7);
  EXPECT_EQ(keeper.LoadRecords(), "own records");
}

// Another run saved a better count since this one read its bests: the better one stays.
TEST_F(DailyStorageTest, ASaveKeepsWhatAnotherRunKeptMeanwhile) {
  // `daily` reads its records before `other` saves 4 without hints. Its own later save adds 6 with
  // hints without undoing the 4, so the date ends up with {4, 6} rather than {-1, 6}.
  game::DailyStorage daily = Daily();
  const std::string records = *daily.LoadRecords();
  game::DailyStorage other = Daily();
  other.SaveRecords(Left(*other.LoadRecords(), 4, false));
  daily.SaveRecords(Left(records, 6, true));
  const auto kept = game::DecodeDailyBests(*keeper.LoadDailyBests(), nullptr);
  EXPECT_EQ(kept->For(20261217), (Records::Best{4, 6}));
}

TEST_F(DailyStorageTest, DamagedBestsAreSaidOnceCountAsNoneAndAreLeftAsTheyAre) {
  // Sixteen bytes for one date, four short of what the layout needs.
  const std::string damaged = Ints({1, 1, 20261217, 6});
  keeper.SaveDailyBests(damaged);
  testing::internal::CaptureStderr();
  game::DailyStorage daily = Daily();
  const auto records = daily.LoadRecords();
  ASSERT_TRUE(records);
  EXPECT_EQ(game::DecodeRecords(*records, nullptr)->For(1), Records::Best{});
  // The save after loading must not print a second warning, nor replace the damaged bytes; the
  // checks on `said` and on keeper below test both.
  daily.SaveRecords(Left(*records, 3, false));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said,
            "skerrilan: the daily bests in daily are damaged (it has 16 bytes where its 1 dates "
            "need 20); they are left as they are and this run keeps no best for 2026-12-17\n");
  EXPECT_EQ(keeper.LoadDailyBests(), damaged);
}

}  // namespace
