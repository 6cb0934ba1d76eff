// The level reached, kept in the browser's storage as the progress file's 4 bytes in hex: what
// every stored text gives back, what is warned about, and that a refused store never stops play.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backends/web/browser_storage.h"
#include "game/daily.h"
#include "game/records.h"
#include "platform/text_store.h"
#include "tests/game/storage_contract.h"

namespace {

class FakeStore final : public platform::TextStore {
 public:
  Read Get(const std::string& name) override {
    if (!read_refusal.empty()) return {std::nullopt, read_refusal};
    const auto it = values.find(name);
    return {it == values.end() ? std::nullopt : std::optional(it->second), ""};
  }
  bool Set(const std::string& name, const std::string& value, std::string* reason) override {
    if (!write_refusal.empty()) {
      *reason = write_refusal;
      return false;
    }
    values[name] = value;
    return true;
  }
  std::map<std::string, std::string> values;
  std::string read_refusal, write_refusal;
};

TEST(BrowserStorage, ReadsTheStoredLevelOrWarnsAndStartsAtOne) {
  const struct {
    const char* name;
    std::optional<std::string> stored;
    std::string refusal;
    std::int32_t level;
    const char* warning;  // nullptr: nothing said
  } cases[] = {
      {"nothing stored", std::nullopt, "", 1, nullptr},
      {"level 2", "02000000", "", 2, nullptr},
      {"upper case", "0A000000", "", 10, nullptr},
      {"the highest", "ffffff7f", "", 2147483647, nullptr},
      {"negative, as the file would give it", "ffffffff", "", -1, nullptr},
      {"empty", "", "", 1, "holds 0 bytes, not the 4 of a level number; starting at level 1"},
      {"two bytes", "0200", "", 1, "holds 2 bytes, not the 4 of a level number"},
      {"five bytes", "0200000000", "", 1, "holds 5 bytes, not the 4"},
      {"odd digits", "020000000", "", 1, "is \"020000000\", not whole bytes"},
      {"not hex", "level 3!", "", 1, "is \"level 3!\", not hex digits; starting at level 1"},
      {"long text cut", std::string(100, 'z'), "", 1, "zzzzzz\"..., not hex digits"},
      {"refused", std::nullopt, "SecurityError: denied", 1,
       "cannot read the stored progress: SecurityError: denied; starting at level 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeStore store;
    if (c.stored) store.values[app::kProgressName] = *c.stored;
    store.read_refusal = c.refusal;
    app::BrowserStorage storage(store);
    testing::internal::CaptureStderr();
    EXPECT_EQ(storage.LoadProgress(), c.level);
    const std::string said = testing::internal::GetCapturedStderr();
    if (c.warning) {
      EXPECT_NE(said.find(c.warning), std::string::npos) << said;
    } else {
      EXPECT_EQ(said, "");
    }
    // Reading never writes: damaged progress stays until the game stores a level.
    EXPECT_EQ(store.values.size(), c.stored ? 1u : 0u);
  }
}

TEST(BrowserStorage, StoresTheFilesBytesAndGoesOnWhenRefused) {
  FakeStore store;
  app::BrowserStorage storage(store);
  for (const std::int32_t level : {1, 2, 16, 256, -2, 2147483647}) {
    storage.SaveProgress(level);
    EXPECT_EQ(storage.LoadProgress(), level);
  }
  storage.SaveProgress(0x01020304);
  EXPECT_EQ(store.values[app::kProgressName], "04030201");

  store.write_refusal = "QuotaExceededError: full";
  testing::internal::CaptureStderr();
  storage.SaveProgress(5);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("cannot store progress skerrilan.progress: QuotaExceededError: full; level 5 "
                      "is not stored"),
            std::string::npos)
      << said;
  EXPECT_EQ(store.values[app::kProgressName], "04030201");
}

// Where the page stores for the game, a refusal is told after the write; it is warned about as a
// refused write is, once for each reason.
TEST(BrowserStorage, RefusalsToldLaterAreWarnedAboutOnceForEachReason) {
  FakeStore store;
  app::BrowserStorage storage(store);
  const struct {
    const char* name;
    std::string value;
    const char* reason;
    const char* said;  // nothing when the reason was told before
  } cases[] = {
      {app::kProgressName, app::ProgressText(7), "QuotaExceededError: full",
       "skerrilan: cannot store progress skerrilan.progress: QuotaExceededError: full; level 7 is "
       "not stored\n"},
      {app::kRecordsName, "0100", "QuotaExceededError: full", ""},
      {app::kRecordsName, "0100", "SecurityError: denied",
       "skerrilan: cannot store records skerrilan.records: SecurityError: denied\n"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    storage.Refused(c.name, c.value, c.reason);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said) << c.name << " " << c.reason;
  }
}

// A full store keeps nothing, but the page's play loses nothing while it is open: what was refused
// is read from memory, and stored with the next save of anything, once the store has room.
TEST(BrowserStorage, WhatAFullStoreRefusedIsReadFromMemoryAndStoredAtTheNextSave) {
  FakeStore store;
  app::BrowserStorage storage(store);
  store.write_refusal = "QuotaExceededError: full";
  game::Records mine;
  mine.Reached(3);
  mine.Left(1, 4, false);
  testing::internal::CaptureStderr();
  storage.SaveProgress(3);
  storage.SaveRecords(game::EncodeRecords(mine));
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(store.values.empty());
  EXPECT_EQ(storage.LoadProgress(), 3);
  EXPECT_EQ(storage.LoadRecords(), game::EncodeRecords(mine));

  // Another tab stored its records meanwhile: read with ours, and neither is lost.
  FakeStore other_tab;
  game::Records theirs;
  theirs.Reached(2);
  theirs.Left(2, 6, true);
  app::BrowserStorage(other_tab).SaveRecords(game::EncodeRecords(theirs));
  store.values[app::kRecordsName] = other_tab.values[app::kRecordsName];
  const game::Records both = game::MergeRecords(mine, theirs);
  EXPECT_EQ(storage.LoadRecords(), game::EncodeRecords(both));

  // Room again: a save of the level stores the records too, and from then on the store is read.
  store.write_refusal.clear();
  storage.SaveProgress(4);
  EXPECT_EQ(store.values[app::kProgressName], app::ProgressText(4));
  const auto stored = game::DecodeRecords(*app::BrowserStorage(store).LoadRecords(), nullptr);
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, both);
  store.values[app::kProgressName] = app::ProgressText(9);  // another tab's, later
  EXPECT_EQ(storage.LoadProgress(), 9);
}

// Where the page stores for the game, its refusal comes after the write and its success after a
// refusal is told too; a refusal told late never brings back an older level.
TEST(BrowserStorage, RefusalsAndStoresToldByThePageDecideWhatIsReadFromMemory) {
  FakeStore store;
  app::BrowserStorage storage(store);
  testing::internal::CaptureStderr();
  storage.SaveProgress(5);
  store.values.clear();  // the page could not keep it
  storage.Refused(app::kProgressName, app::ProgressText(5), "QuotaExceededError: full");
  EXPECT_EQ(storage.LoadProgress(), 5);
  storage.SaveProgress(6);
  store.values.clear();
  storage.Refused(app::kProgressName, app::ProgressText(5), "QuotaExceededError: full");
  EXPECT_EQ(storage.LoadProgress(), 6);
  storage.Kept(app::kProgressName);
  store.values[app::kProgressName] = app::ProgressText(6);
  EXPECT_EQ(storage.LoadProgress(), 6);
  store.values.clear();
  EXPECT_EQ(storage.LoadProgress(), 1) << "read from the store again";

  // The page stores the level itself as it is left, before the game gives it.
  app::BrowserStorage left(store);
  left.Refused(app::kProgressName, app::ProgressText(7), "QuotaExceededError: full");
  EXPECT_EQ(left.LoadProgress(), 7);

  // A store that cannot even be read still plays on from memory.
  store.read_refusal = "SecurityError: denied";
  EXPECT_EQ(left.LoadProgress(), 7);
  testing::internal::GetCapturedStderr();
}

// Damaged stored records stay as they are, whatever memory holds; the daily best of a refused
// save is read from memory as the records are.
TEST(BrowserStorage, RetriesLeaveDamagedRecordsAndKeepTheDailyBest) {
  FakeStore store;
  app::BrowserStorage storage(store);
  store.write_refusal = "QuotaExceededError: full";
  game::Records mine;
  mine.Reached(2);
  testing::internal::CaptureStderr();
  storage.SaveRecords(game::EncodeRecords(mine));
  store.values[app::kRecordsName] = "zz";
  store.write_refusal.clear();
  storage.SaveProgress(2);
  EXPECT_EQ(store.values[app::kRecordsName], "zz");
  EXPECT_EQ(storage.LoadRecords(), "zz");

  store.write_refusal = "QuotaExceededError: full";
  const game::Storage::AloneFacts facts{"Today's level", 4, 4};
  game::DailyStorage daily("level", {2026, 12, 17}, facts, storage);
  game::Records r = *game::DecodeRecords(*daily.LoadRecords(), nullptr);
  r.Left(1, 5, false);
  daily.SaveRecords(game::EncodeRecords(r));
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(store.values.count(app::kDailyName));
  game::DailyStorage again("level", {2026, 12, 17}, facts, storage);
  EXPECT_EQ(game::DecodeRecords(*again.LoadRecords(), nullptr)->For(1).Plain, 5);
}

// Two tabs on one origin keep one set of records: each save, through the game's KeepRecords, is
// both tabs' together.
TEST(BrowserStorage, RecordsAreKeptInHexAndMergedWithWhatAnotherTabSaved) {
  FakeStore store;
  app::BrowserStorage tab_a(store), tab_b(store);
  EXPECT_FALSE(tab_a.LoadRecords());
  std::string problem;
  game::Records a;
  a.Reached(4);
  a.Left(2, 5, false);
  ASSERT_TRUE(game::KeepRecords(tab_a, a, &problem)) << problem;
  EXPECT_EQ(store.values[app::kRecordsName].rfind("010000000400000002000000", 0), 0u)
      << store.values[app::kRecordsName];
  game::Records b;  // read before a saved: knows only its own
  b.Reached(3);
  b.Left(2, 3, true);
  b.Left(2, 7, false);
  const auto taken_back = game::KeepRecords(tab_b, b, &problem);
  ASSERT_TRUE(taken_back) << problem;
  const auto kept = game::DecodeRecords(tab_a.LoadRecords().value_or(""), &problem);
  ASSERT_TRUE(kept) << problem;
  EXPECT_EQ(kept->Highest, 4);
  EXPECT_EQ(kept->For(2), (game::Records::Best{5, 3}));
  EXPECT_EQ(*taken_back, *kept) << "the tab goes on from what is kept";

  // Damaged stored records are the game's to report; a save leaves them as they are.
  store.values[app::kRecordsName] = "zz";
  EXPECT_EQ(tab_a.LoadRecords(), "zz");
  EXPECT_FALSE(game::KeepRecords(tab_a, a, &problem));
  EXPECT_EQ(store.values[app::kRecordsName], "zz");
}

// Two tabs on the daily level of one date: each keeps its best beside the other's, by the better
// count, in hex under its own name; damaged stored bests are said and left as they are.
TEST(BrowserStorage, DailyBestsOfTwoTabsJoinByTheBetterCount) {
  FakeStore store;
  app::BrowserStorage page_a(store), page_b(store);
  const game::Storage::AloneFacts facts{"Today's level", 4, 4};
  game::DailyStorage tab_a("level", {2026, 12, 17}, facts, page_a);
  game::DailyStorage tab_b("level", {2026, 12, 17}, facts, page_b);
  auto left = [](game::Storage& tab, const std::string& records, int commits, bool hinted) {
    game::Records r = *game::DecodeRecords(records, nullptr);
    r.Left(1, commits, hinted);
    tab.SaveRecords(game::EncodeRecords(r));
  };
  const std::string read_a = *tab_a.LoadRecords(), read_b = *tab_b.LoadRecords();
  left(tab_a, read_a, 6, false);
  left(tab_b, read_b, 8, false);  // worse: the first tab's stays
  left(tab_b, read_b, 5, true);
  EXPECT_EQ(store.values[app::kDailyName], "0100000001000000612935010600000005000000");
  EXPECT_FALSE(store.values.count(app::kRecordsName));
  EXPECT_FALSE(store.values.count(app::kProgressName));

  store.values[app::kDailyName] = "zz";
  testing::internal::CaptureStderr();
  game::DailyStorage next("level", {2026, 12, 17}, facts, page_a);
  left(next, *next.LoadRecords(), 1, false);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("the daily bests in skerrilan.daily are damaged"), std::string::npos) << said;
  EXPECT_EQ(store.values[app::kDailyName], "zz");
}

TEST(BrowserStorage, ReadsTheShippedLevelsAsFiles) {
  FakeStore store;
  app::BrowserStorage storage(store);
  const std::string old = std::filesystem::current_path();
  std::filesystem::current_path(SKERRILAN_SOURCE_DIR);
  const auto level = storage.ReadLevel(1);
  const auto missing = storage.ReadLevel(999);
  std::filesystem::current_path(old);
  ASSERT_TRUE(level);
  EXPECT_EQ(level->Size, 48);
  EXPECT_FALSE(missing);
}

// The levels from the page's file system, here a scratch working directory, and the progress in
// a store of the test's own.
class BrowserKind {
 public:
  static constexpr const char* kName = "Browser";
  BrowserKind() {
    std::string tmpl =
        (std::filesystem::temp_directory_path() / "skerrilan-browser-XXXXXX").string();
    if (mkdtemp(tmpl.data())) dir_ = tmpl;
    std::filesystem::create_directories(dir_ / "res" / "lvl");
    std::filesystem::current_path(dir_);
  }
  ~BrowserKind() {
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  game::Storage& Get() { return storage_; }
  void PutLevel(std::int32_t n, const std::string& bytes) {
    std::ofstream(dir_ / "res" / "lvl" / (std::to_string(n) + ".lvl"), std::ios::binary) << bytes;
  }
  std::vector<std::pair<std::string, std::function<void()>>> Damages() {
    auto put = [this](std::string text) {
      return [this, text] { store_.values[app::kProgressName] = text; };
    };
    return {{"two bytes", put("0200")}, {"not hex", put("level 3!")}, {"empty", put("")}};
  }
  bool RefuseSaves(bool refuse) {
    store_.write_refusal = refuse ? "QuotaExceededError: full" : "";
    return true;
  }
  // A page's runs share one storage: what the browser would not keep is not lost to the next run.
  static constexpr bool kRefusedKeptInMemory = true;

 private:
  const std::filesystem::path old_ = std::filesystem::current_path();
  std::filesystem::path dir_;
  FakeStore store_;
  app::BrowserStorage storage_{store_};
};

}  // namespace

namespace storage_contract {
INSTANTIATE_TYPED_TEST_SUITE_P(Web, StorageContract, testing::Types<BrowserKind>, KindName);
}  // namespace storage_contract
