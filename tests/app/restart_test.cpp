// R starts the current level again, as quitting and starting the game again would: the same
// level from its start, with no commits and no ends reached. The closing screen ignores it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "../game/game_fixture.h"
#include "app/frame_loop.h"
#include "app/startup.h"
#include "game/files.h"
#include "game/model.h"
#include "platform/canvas.h"
#include "platform/screen.h"

namespace {

namespace fs = std::filesystem;
using platform::ScriptStep;

// The scripted mouse with a keyboard that has R.
class WithRestartKey final : public platform::Input {
 public:
  explicit WithRestartKey(platform::ScriptedInput& mouse) : mouse_(mouse) {}
  void PressR() { ++r_; }

  int MotionX() override { return mouse_.MotionX(); }
  int MotionY() override { return mouse_.MotionY(); }
  int LeftPresses() override { return mouse_.LeftPresses(); }
  void MoveMouse(int x, int y) override { mouse_.MoveMouse(x, y); }
  void DiscardMouse() override { mouse_.DiscardMouse(); }
  int KeyHits(int key_code) override {
    if (key_code == app::kKeyRestart) return std::exchange(r_, 0);
    return mouse_.KeyHits(key_code);
  }
  int CloseRequested() override { return mouse_.CloseRequested(); }

 private:
  platform::ScriptedInput& mouse_;
  int r_ = 0;
};

// Two lines: A from (100, 100) with factors (1, 1), B from (300, 300) with (1, 1); ends at
// (150, 100) and (500, 500); a wall far from both.
const std::vector<std::int32_t> kTwoLines = {2,   2, 1, 0,   0,   0,   100, 100, 1,   1,  300,
                                             300, 1, 1, 150, 100, 500, 500, 20,  500, 30, 30};

class Restart : public game_test::GameDir {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(GameDir::SetUp());
    WriteLevel(3, kTwoLines);
    WriteProgress(game_test::LittleEndian({3}));
    context.InputSource = &keys;
    ASSERT_EQ(app::StartGame(run, canvas, &keys, "no-such-image.png"), app::kExitOk);
  }

  // Runs one frame with the step's input.
  bool Frame(ScriptStep step = {}) {
    input.Queue(step);
    return loop.Step();
  }

  WithRestartKey keys{input};
  platform::Canvas canvas;
  platform::NullScreen screen;
  app::GameLoop loop{run, keys, screen, canvas};
};

TEST_F(Restart, AfterACommitTheLevelIsAsFreshlyLoaded) {
  // A reaches its end, B commits a segment: one end finished, one segment done.
  ASSERT_TRUE(Frame({50, 0}));
  ASSERT_TRUE(Frame({0, 0, 1}));
  ASSERT_EQ(state.EndsReached, 1);
  ASSERT_EQ(state.DoneLines->size(), 2u);
  ASSERT_EQ(state.Ends[0]->fin, 1);
  const std::size_t moves = input.MoveMouseCalls().size();

  keys.PressR();
  input.Press();  // a press in the same frame belongs to the level that is left
  ASSERT_TRUE(Frame());

  EXPECT_EQ(state.Level, 3);
  EXPECT_EQ(state.Finished, 0);
  EXPECT_EQ(state.EndsReached, 0);
  EXPECT_TRUE(state.DoneLines->empty());
  ASSERT_EQ(state.Ends.size(), 2u);
  EXPECT_EQ(state.Ends[0]->fin, 0);
  ASSERT_EQ(state.Lines.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    ASSERT_TRUE(state.Lines[i]);
    EXPECT_EQ(state.Lines[i]->Position->X, state.Starts[i]->Position->X);
    EXPECT_EQ(state.Lines[i]->EndPosition->X, state.Starts[i]->Position->X);
    EXPECT_EQ(state.Lines[i]->EndPosition->Y, state.Starts[i]->Position->Y);
  }
  // The pointer is placed on the first start again, as at a program start.
  ASSERT_EQ(input.MoveMouseCalls().size(), moves + 1);
  EXPECT_EQ(input.MoveMouseCalls().back(), (std::pair{100, 100}));
  // And the level plays on from there: the same motion reaches the same end.
  ASSERT_TRUE(Frame({50, 0}));
  ASSERT_TRUE(Frame({0, 0, 1}));
  EXPECT_EQ(state.EndsReached, 1);
  EXPECT_EQ(loop.Finish(), app::kExitOk);
  EXPECT_EQ(StoredProgress(), 3);
}

TEST_F(Restart, TheClosingScreenIgnoresIt) {
  fs::remove(LevelFilePath(3));
  WriteProgress(game_test::LittleEndian({7}));  // no such level: the closing word at once
  ASSERT_EQ(app::StartGame(run, canvas, &keys, "no-such-image.png"), app::kExitOk);
  ASSERT_EQ(state.Finished, 1);
  const std::size_t moves = input.MoveMouseCalls().size();
  keys.PressR();
  ASSERT_TRUE(Frame());
  EXPECT_EQ(state.Finished, 1);
  EXPECT_EQ(state.Level, 1);
  EXPECT_EQ(input.MoveMouseCalls().size(), moves);
}

// The level's file changed after it was loaded: R meets it as a start of the program would.
struct FileChange {
  const char* name;
  std::optional<std::vector<std::int32_t>> level;  // the file's new content; none: removed
  bool plays_on;
  int finished;
  int exit_status;
  int stored_after_frame, stored_at_end;
};

void PrintTo(const FileChange& c, std::ostream* out) {
  *out << c.name;
}

class RestartAfterTheFileChanged : public Restart,
                                   public ::testing::WithParamInterface<FileChange> {};

TEST_P(RestartAfterTheFileChanged, EndsAsAStartWould) {
  const FileChange& c = GetParam();
  ASSERT_TRUE(Frame({50, 0}));
  const float free_end = state.Lines[0]->EndPosition->X;
  if (c.level) {
    WriteLevel(3, *c.level);
  } else {
    fs::remove(LevelFilePath(3));
  }
  keys.PressR();
  EXPECT_EQ(Frame(), c.plays_on);
  EXPECT_EQ(state.Finished, c.finished);
  EXPECT_EQ(StoredProgress(), c.stored_after_frame);
  if (!c.plays_on) {
    // Checked before anything changed: the level in play is as it was.
    EXPECT_EQ(state.Lines[0]->EndPosition->X, free_end);
  }
  EXPECT_EQ(loop.Finish(), c.exit_status);
  EXPECT_EQ(StoredProgress(), c.stored_at_end);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RestartAfterTheFileChanged,
    ::testing::Values(
        // A missing file is the closing word, and level 1 is stored at once.
        FileChange{"Gone", std::nullopt, true, 1, app::kExitOk, 1, 1},
        // Counts for more than the file holds: the game ends, keeping the level reached.
        FileChange{"Broken", std::vector<std::int32_t>{2, 2, 1, 0, 0, 0, 100, 100}, false, 0,
                   app::kExitBrokenLevel, 3, 3}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
