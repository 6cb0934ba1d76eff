// The records as games in one real folder keep them: two games at once, each saving what the
// other kept meanwhile too, and the highest level reached kept from the level a game entered.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "../game/game_fixture.h"
#include "app/frame_loop.h"
#include "app/startup.h"
#include "game/file_storage.h"
#include "game/records.h"
#include "game/state.h"
#include "platform/canvas.h"
#include "platform/input.h"
#include "platform/screen.h"

namespace {

namespace fs = std::filesystem;
using game_test::LittleEndian;

constexpr int kLevels = 4;

// One run of the game on the files of the working directory, driven by scripted input.
class Session {
 public:
  Session() {
    run_.Context.StorageSource = &files_;
    input_.KeepCalls(false);
  }
  void Start() {
    ASSERT_EQ(app::StartGame(run_, canvas_, &input_, "no-such-image.png"), app::kExitOk);
    Frame();
  }
  void Key(int code) {
    input_.HitKey(code);
    Frame();
  }
  void Frame(platform::ScriptStep step = {}) {
    input_.Queue(step);
    ASSERT_TRUE(loop_.Step());
  }
  // Level n's line from (100 n, 100) onto its end 200 px below, with `extra` commits on the way.
  void FinishAndLeave(int extra = 0) {
    for (int i = 0; i < extra; ++i) {
      Frame({0, 50});
      Frame({0, 0, 1});
    }
    Frame({100 * Level() - input_.PointerX(), 300 - input_.PointerY()});
    Frame({0, 0, 1});
    Frame({0, 0, 1});
  }
  // Escape, and the progress stored as the game ends.
  void Quit() {
    input_.HitKey(platform::kKeyEscape);
    input_.Queue({});
    ASSERT_FALSE(loop_.Step());
    ASSERT_EQ(loop_.Finish(), app::kExitOk);
  }
  std::int32_t Level() const { return run_.State.Finished != 0 ? 0 : run_.State.Level; }
  const game::Records& Records() const { return loop_.Records(); }

 private:
  game::FileStorage files_;
  platform::ScriptedInput input_;
  game::Game run_;
  platform::Canvas canvas_;
  platform::NullScreen screen_;
  app::GameLoop loop_{run_, input_, screen_, canvas_};
};

class KeptRecords : public game_test::GameDir {
 protected:
  void SetUp() override {
    GameDir::SetUp();
    for (int n = 1; n <= kLevels; ++n) {
      game_test::WriteBytes(LevelFilePath(n),
                            LittleEndian({1, 1, 0, 0, 0, 0, 100 * n, 100, 1, 1, 100 * n, 300}));
    }
  }
  static game::Records Stored() {
    std::string problem;
    auto records = game::DecodeRecords(game_test::ReadBytes("records"), &problem);
    EXPECT_TRUE(records) << problem;
    return records.value_or(game::Records{});
  }
  static game::Records::Best Plain(std::int32_t commits) { return {commits, game::Records::kNone}; }
};

// Game B starts, then game A: A finishes levels 1 to 3, then B finishes level 1, which it read
// no records for. Both games' records stay, and B goes on from them.
TEST_F(KeptRecords, TwoGamesInOneFolderKeepEachOthersRecords) {
  Session b, a;
  ASSERT_NO_FATAL_FAILURE(b.Start());
  ASSERT_NO_FATAL_FAILURE(a.Start());
  ASSERT_NO_FATAL_FAILURE(a.FinishAndLeave(2));
  ASSERT_NO_FATAL_FAILURE(a.FinishAndLeave());
  ASSERT_NO_FATAL_FAILURE(a.FinishAndLeave(1));
  ASSERT_EQ(a.Level(), 4);
  ASSERT_NO_FATAL_FAILURE(b.FinishAndLeave());
  ASSERT_EQ(b.Level(), 2);

  game::Records stored = Stored();
  EXPECT_EQ(stored.Highest, 4) << "game B wrote over game A's highest level";
  EXPECT_EQ(stored.For(1), Plain(1)) << "game B's better count on level 1";
  EXPECT_EQ(stored.For(2), Plain(1)) << "game A's best on level 2 is gone";
  EXPECT_EQ(stored.For(3), Plain(2));
  EXPECT_EQ(b.Records(), stored) << "game B goes on from what is kept";
  ASSERT_NO_FATAL_FAILURE(b.Key(platform::kKeyPageDown));
  EXPECT_EQ(b.Level(), 3) << "game B can choose the levels game A reached";

  // A's next save keeps B's better count on level 1 too.
  ASSERT_NO_FATAL_FAILURE(a.FinishAndLeave());
  stored = Stored();
  EXPECT_EQ(stored.For(1), Plain(1));
  EXPECT_EQ(stored.For(4), Plain(1));
  EXPECT_EQ(stored.Highest, 4);
}

// A records file damaged after a game read it is named once and left as it is; play goes on.
TEST_F(KeptRecords, AFileDamagedMeanwhileIsLeftAsItIs) {
  Session a;
  ASSERT_NO_FATAL_FAILURE(a.Start());
  ASSERT_NO_FATAL_FAILURE(a.FinishAndLeave());
  ASSERT_EQ(Stored().Highest, 2);
  const std::string damaged = LittleEndian({1, 2, 5});
  game_test::WriteBytes("records", damaged);
  testing::internal::CaptureStderr();
  ASSERT_NO_FATAL_FAILURE(a.FinishAndLeave());
  ASSERT_NO_FATAL_FAILURE(a.FinishAndLeave());
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "skerrilan: the records in " + (fs::current_path() / "records").string() +
                      " are damaged (it has 12 bytes where its 5 levels need 52); they are left "
                      "as they are and this run keeps no records\n");
  EXPECT_EQ(game_test::ReadBytes("records"), damaged);
  EXPECT_EQ(a.Level(), 4);
  ASSERT_NO_FATAL_FAILURE(a.Key(platform::kKeyPageUp));
  EXPECT_EQ(a.Level(), 3) << "the levels reached in this run still count";
}

// The level a game entered stays reached when the player goes back and leaves, though no level
// was finished: the next start can choose it again.
TEST_F(KeptRecords, ALevelEnteredStaysReachedAfterGoingBackAndLeaving) {
  struct Case {
    const char* name;
    std::int32_t progress;  // no records beside it
    std::vector<int> keys;  // in the first run, before Escape
    std::int32_t next_start, highest;
  };
  const Case cases[] = {
      {"the start level, from progress alone", 3, {platform::kKeyPageUp}, 2, 3},
      {"the last level, from the closing word",
       kLevels + 1,
       {platform::kKeyPageUp, platform::kKeyPageUp},
       kLevels - 1,
       kLevels},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove("records");
    WriteProgress(LittleEndian({c.progress}));
    {
      Session first;
      ASSERT_NO_FATAL_FAILURE(first.Start());
      for (const int key : c.keys) ASSERT_NO_FATAL_FAILURE(first.Key(key));
      ASSERT_NO_FATAL_FAILURE(first.Quit());
    }
    Session next;
    ASSERT_NO_FATAL_FAILURE(next.Start());
    EXPECT_EQ(next.Level(), c.next_start);
    ASSERT_NO_FATAL_FAILURE(next.Key(platform::kKeyPageDown));
    EXPECT_EQ(next.Level(), c.next_start + 1) << "the highest level reached was lost";
    EXPECT_EQ(Stored().Highest, c.highest);
  }
}

}  // namespace
