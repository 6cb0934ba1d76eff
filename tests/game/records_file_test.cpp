// The records file beside the progress file, and a game folder without its levels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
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

TEST_F(RecordsFile, ALargerFileThanAnyRecordsIsReadOnlyFarEnoughToRefuse) {
  game_test::WriteBytes("records", std::string(2 * 1024 * 1024, '\1'));
  game::FileStorage files;
  const auto bytes = files.LoadRecords();
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 12u + 8u * game::Records::kMostLevels + 1u);
  std::string problem;
  EXPECT_FALSE(game::DecodeRecords(*bytes, &problem));
}

// The daily bests beside the records, read back as written; one that cannot be read is said once
// and never written over, and a file longer than any bests is read only far enough to refuse.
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

  fs::remove("daily");
  game_test::WriteBytes("daily", std::string(1024 * 1024, '\1'));
  const auto long_bytes = game::FileStorage().LoadDailyBests();
  ASSERT_TRUE(long_bytes);
  EXPECT_EQ(long_bytes->size(), 8u + 12u * game::DailyBests::kMostDates + 1u);
  EXPECT_FALSE(game::DecodeDailyBests(*long_bytes, nullptr));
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
