// The records file beside the progress file, and a game folder without its levels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "game/daily.h"
#include "game/file_storage.h"
#include "game/files.h"
#include "game/records.h"
#include "game/state.h"
#include "game_fixture.h"

namespace {

namespace fs = std::filesystem;
using game_test::GameDir;

class RecordsFile : public GameDir {};

TEST_F(RecordsFile, KeptBesideTheProgressAndReadBack) {
  game::FileStorage files;
  EXPECT_FALSE(files.LoadRecords()) << "none yet";
  game::Records records;
  records.Reached(6);
  records.Left(2, 4, false);
  files.SaveRecords(game::EncodeRecords(records));
  EXPECT_EQ(game_test::ReadBytes("records"), game::EncodeRecords(records));
  game::FileStorage next_run;
  EXPECT_EQ(next_run.LoadRecords(), game::EncodeRecords(records));
  EXPECT_EQ(next_run.RecordsName(), (fs::current_path() / "records").string());
}

TEST_F(RecordsFile, OneThatCannotBeReadIsSaidOnceAndNeverWrittenOver) {
  fs::create_directory("records");  // no file to read, and none to write over
  testing::internal::CaptureStderr();
  game::FileStorage files;
  EXPECT_FALSE(files.LoadRecords());
  files.SaveRecords(game::EncodeRecords(game::Records{}));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("cannot read records file"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_TRUE(fs::is_directory("records"));
}

// A file longer than any records or bests, sparse here (1 GiB of holes): refused from its size
// before it is read, said once with that size, and never written over.
TEST_F(RecordsFile, ALargerFileThanAnyIsSaidWithItsSizeAndLeftAlone) {
  const struct {
    const char* Name;
    std::int64_t Most;
    std::optional<std::string> (game::FileStorage::*Load)();
    void (game::FileStorage::*Save)(const std::string&);
  } cases[] = {
      {"records", 12 + 8 * std::int64_t{game::Records::kMostLevels},
       &game::FileStorage::LoadRecords, &game::FileStorage::SaveRecords},
      {"daily", 8 + 12 * std::int64_t{game::DailyBests::kMostDates},
       &game::FileStorage::LoadDailyBests, &game::FileStorage::SaveDailyBests},
  };
  constexpr std::uintmax_t kSize = std::uintmax_t{1} << 30;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    game_test::WriteBytes(c.Name, std::string(12, '\1'));
    fs::resize_file(c.Name, kSize);
    testing::internal::CaptureStderr();
    game::FileStorage files;
    EXPECT_FALSE((files.*c.Load)());
    EXPECT_FALSE((files.*c.Load)());
    (files.*c.Save)(game::EncodeRecords(game::Records{}));
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string what = c.Name == std::string("daily") ? "daily bests" : "records";
    EXPECT_EQ(said, "skerrilan: the " + what + " in " + (fs::current_path() / c.Name).string() +
                        " are damaged (it has 1073741824 bytes, more than the " +
                        std::to_string(c.Most) + " the largest " + what +
                        " file has); they are left as they are and this run keeps no " + what +
                        "\n");
    EXPECT_EQ(fs::file_size(c.Name), kSize);
    // The most is read whole, for the reader to judge.
    fs::resize_file(c.Name, static_cast<std::uintmax_t>(c.Most));
    const auto bytes = (game::FileStorage().*c.Load)();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(static_cast<std::int64_t>(bytes->size()), c.Most);
  }
}

// The daily bests beside the records, read back as written; one that cannot be read is said once
// and never written over.
TEST_F(RecordsFile, DailyBestsAreKeptBesideTheRecordsAsTheyAre) {
  game::DailyBests bests;
  bests.Keep(20261217, {5, -1});
  const std::string bytes = game::EncodeDailyBests(bests);
  {
    game::FileStorage files;
    EXPECT_FALSE(files.LoadDailyBests()) << "none yet";
    files.SaveDailyBests(bytes);
    EXPECT_EQ(game_test::ReadBytes("daily"), bytes);
    EXPECT_EQ(game::FileStorage().LoadDailyBests(), bytes);
    EXPECT_EQ(files.DailyBestsName(), (fs::current_path() / "daily").string());
    EXPECT_FALSE(fs::exists("records")) << "the records are another file";
  }
  fs::remove("daily");
  fs::create_directory("daily");
  testing::internal::CaptureStderr();
  game::FileStorage files;
  EXPECT_FALSE(files.LoadDailyBests());
  files.SaveDailyBests(bytes);
  EXPECT_FALSE(files.LoadDailyBests());
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("cannot read daily bests file " + (fs::current_path() / "daily").string()),
            std::string::npos)
      << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_TRUE(fs::is_directory("daily"));
}

// A game folder without res/lvl is a broken install: it says so, shows the closing word, and the
// level reached is not replaced by level 1.
TEST_F(RecordsFile, AMissingLevelFolderIsSaidAndTheLevelReachedKept) {
  fs::remove_all("res");
  WriteProgress(game_test::LittleEndian({7}));
  testing::internal::CaptureStderr();
  game::LoadProgress(state, context);
  EXPECT_EQ(game::LoadLevel(state, context, state.Level), game::kLevelMissing);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(state.Finished, 1);
  EXPECT_EQ(StoredProgress(), 7);
  EXPECT_NE(said.find("the level folder " + (fs::current_path() / "res" / "lvl").string() +
                      " is missing"),
            std::string::npos)
      << said;
  EXPECT_EQ(context.MissingLevels, (fs::current_path() / "res" / "lvl").string());
  // With the folder there, a missing level is the end of the game, as ever.
  fs::create_directories(fs::path("res") / "lvl");
  game::Game next;
  next.State.Level = 7;
  EXPECT_EQ(game::LoadLevel(next.State, next.Context, 7), game::kLevelMissing);
  EXPECT_EQ(StoredProgress(), 1);
}

}  // namespace
