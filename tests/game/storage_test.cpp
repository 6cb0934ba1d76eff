// The game with its levels and progress in memory: the rules, the loaders and their messages work
// through the storage they are given and never reach the disk. And a level's check, which tools
// call on their own, changes nothing.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "game/files.h"
#include "game/model.h"
#include "game/rules.h"
#include "game/storage.h"
#include "game_fixture.h"

namespace {

namespace fs = std::filesystem;
using game_test::LittleEndian;

class InMemory : public game_test::GameDir {
 protected:
  void SetUp() override {
    GameDir::SetUp();
    context.StorageSource = &storage;
  }
  void Frame(int dx, int dy, int presses) {
    input.Queue({dx, dy, presses});
    game::UpdateGame(state, context);
  }
  // Everything in the working directory, which must stay as the fixture made it.
  static std::vector<std::string> Disk() {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(".")) names.push_back(e.path().string());
    return names;
  }

  game::MemoryStorage storage;
};

TEST_F(InMemory, PlaysFromLevelOneToTheEndWithoutTouchingTheDisk) {
  const auto before = Disk();
  storage.PutLevel(1, LittleEndian({0, 1, 0, 0, 0, 0, 100, 100}));
  storage.PutLevel(2, LittleEndian({1, 1, 0, 0, 0, 0, 30, 40, 1, 1, 50, 40}));

  state.Level = 7;
  game::LoadProgress(state, context);
  EXPECT_EQ(state.Level, 1) << "nothing stored yet";
  ASSERT_EQ(game::LoadLevel(state, context, state.Level), game::kLevelLoaded);
  EXPECT_EQ(state.Ends.size(), 1u);

  Frame(0, 0, 1);  // no starts: the first press advances
  EXPECT_EQ(state.Level, 2);
  EXPECT_EQ(storage.Progress(), 2);
  ASSERT_EQ(state.Starts.size(), 1u);
  EXPECT_EQ(input.MoveMouseCalls().back(), (std::pair<int, int>{30, 40}));

  Frame(20, 0, 1);  // onto the end
  Frame(0, 0, 1);   // no level 3: the game is finished and level 1 stored
  EXPECT_EQ(state.Finished, 1);
  EXPECT_EQ(state.Level, 1);
  EXPECT_EQ(storage.Progress(), 1);

  state.Level = 5;
  game::LoadProgress(state, context);
  EXPECT_EQ(state.Level, 1);
  EXPECT_EQ(Disk(), before);

  run = game::Game();
  EXPECT_EQ(context.StorageSource, nullptr) << "the next run goes to the files again";
}

TEST_F(InMemory, ABrokenLevelIsReportedUnderItsFileNameAndChangesNothing) {
  storage.PutLevel(1, LittleEndian({1, 0, 0, 0, 0, 0, 5, 5, 1, 1}));
  storage.PutLevel(2, LittleEndian({2, 0, 0, 0, 0, 0, 1, 1, 1, 1}));
  ASSERT_EQ(game::LoadLevel(state, context, 1), game::kLevelLoaded);
  const auto starts = state.Starts;
  state.Level = 2;

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(game::LoadLevel(state, context, 2), game::kLevelBroken);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "skerrilan: level file res/lvl/2.lvl is broken: its counts need 56 bytes, the file "
            "has 40\n");
  EXPECT_EQ(context.BrokenLevel, 1);
  EXPECT_EQ(state.Starts, starts);
  EXPECT_EQ(state.Level, 2);
  EXPECT_FALSE(storage.Progress().has_value());
}

// A level passed on its own: played as level 1, then the closing word; the level reached that the
// player's own storage holds is neither read nor written.
TEST_F(InMemory, OneLevelGivenWholeEndsInTheClosingWordAndLeavesTheProgressAlone) {
  game_test::WriteBytes("progress", LittleEndian({7}));
  const auto before = Disk();
  game::SingleLevelStorage single(LittleEndian({1, 1, 0, 0, 0, 0, 30, 40, 1, 1, 50, 40}),
                                  "the shared level");
  context.StorageSource = &single;

  game::LoadProgress(state, context);
  EXPECT_EQ(state.Level, 1);
  ASSERT_EQ(game::LoadLevel(state, context, state.Level), game::kLevelLoaded);
  Frame(20, 0, 1);  // onto the end
  EXPECT_EQ(state.Starts.size(), 1u);
  Frame(0, 0, 1);  // there is no second level
  EXPECT_EQ(state.Finished, 1);
  EXPECT_EQ(state.Level, 1);
  game::SaveProgress(state, context);  // as the end of the run does
  EXPECT_EQ(Disk(), before);
  EXPECT_EQ(game_test::ReadBytes("progress"), LittleEndian({7}));
  EXPECT_EQ(single.LevelName(1), "the shared level");
}

using Check = game_test::GameDir;

TEST_F(Check, GivesTheRecordsAndChangesNoState) {
  const auto level = game::CheckLevel(
      LittleEndian({2, 1, 1, 5, -3, 2000000000, 1, 2, 3, 4, 5, 6, -7, 8, 9, 10, 11, 12, 13, 14}) +
          "tail",
      "x.lvl");
  ASSERT_TRUE(level.has_value());
  ASSERT_EQ(level->Starts.size(), 2u);
  EXPECT_EQ(level->Starts[1].X, 5);
  EXPECT_EQ(level->Starts[1].FX, -7);
  EXPECT_EQ(level->Starts[1].FY, 8);
  ASSERT_EQ(level->Ends.size(), 1u);
  EXPECT_EQ(level->Ends[0].Y, 10);
  ASSERT_EQ(level->Obstacles.size(), 1u);
  EXPECT_EQ(level->Obstacles[0].X, 11);
  EXPECT_EQ(level->Obstacles[0].H, 14);
  EXPECT_EQ(game::level::Records(level->Header[3]), 5);
  EXPECT_EQ(game::level::Records(level->Header[4]), 0) << "a negative count is none";
  EXPECT_EQ(game::level::Records(level->Header[5]), 2000000000);
  EXPECT_EQ(level->Trailing, "tail");

  EXPECT_TRUE(state.Starts.empty());
  EXPECT_EQ(state.DoneLines, nullptr);
  EXPECT_TRUE(input.Calls().empty()) << "the pointer is placed only when the level is installed";
}

TEST_F(Check, GivesTheReasonToTheCallerWhoAsksInsteadOfPrintingIt) {
  std::string problem;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(game::CheckLevel(LittleEndian({0, 3, 0, 0, 0, 0, 1, 1}), "x.lvl", &problem));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(problem,
            "its counts announce 0 starts, 3 ends and 0 obstacles, which need 48 bytes, but it "
            "has 32");
}

TEST_F(Check, RefusesShortBytesWithTheMessageAndLeavesTheFlagToTheLoader) {
  const std::int32_t most = std::numeric_limits<std::int32_t>::max();
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(game::CheckLevel(LittleEndian({most, 0, 0, 0, 0, 0}), "x.lvl").has_value());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "skerrilan: level file x.lvl is broken: its counts need 34359738376 bytes, the file "
            "has 24\n");
  EXPECT_EQ(context.BrokenLevel, 0);
}

}  // namespace
