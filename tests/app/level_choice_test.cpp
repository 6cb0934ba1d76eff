// Page Up and Page Down choose among the levels reached, and the records that the click leaving
// a level writes: through the frame loop, on a storage in memory.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../game/game_fixture.h"
#include "app/frame_loop.h"
#include "app/startup.h"
#include "game/records.h"
#include "game/state.h"
#include "game/storage.h"
#include "platform/canvas.h"
#include "platform/input.h"
#include "platform/screen.h"

namespace {

using game_test::LittleEndian;

// Level n: one line from (100 n, 100) onto an end 200 px below it.
std::string OneLine(int n) {
  // Level 2 thus starts at (200, 100), where the game places the pointer when that level begins,
  // as a test below checks.
  return LittleEndian({1, 1, 0, 0, 0, 0, 100 * n, 100, 1, 1, 100 * n, 300});
}

// Runs the game through the frame loop on a storage in memory; Start must come first, since it
// fills the storage and starts the game that Frame and Key drive.
class LevelChoice : public ::testing::Test {
 protected:
  // Levels 1 to 3, the progress naming `level`, and the records when given.
  void Start(std::int32_t level, const std::string* records = nullptr) {
    // The levels and progress must be in place before StartGame reads them; progress 4 with these
    // three levels puts the game on the closing word.
    for (int n = 1; n <= 3; ++n) storage.PutLevel(n, OneLine(n));
    storage.SaveProgress(level);
    if (records) storage.SaveRecords(*records);
    run.Context.StorageSource = &storage;
    input.KeepCalls(false);
    ASSERT_EQ(app::StartGame(run, canvas, &input, "no-such-image.png"), app::kExitOk);
  }
  // A key with the modifiers added to its code (platform::kCtrl + 'Z').
  void Key(int code) {
    // The low eight bits are the key and the rest the modifiers: kCtrl + 'Z' splits into 'Z' and
    // kCtrl, which works only while modifier values lie above 0xFF.
    input.HitKey(code & 0xFF, code & ~0xFF);
    Frame();
  }
  // Each frame uses one scripted step, and the loop must not end on it.
  void Frame(platform::ScriptStep step = {}) {
    input.Queue(step);
    ASSERT_TRUE(loop.Step());
  }
  // Finishes the level in play (its line onto its end, 200 px below its start) and leaves it.
  void FinishAndLeave() {
    // Moves the pointer by its distance to the end at (100 × level, 300): from level 2's start at
    // (200, 100) that is (0, 200). The first click commits the line onto the end, the second
    // leaves the level.
    Frame({100 * Level() - input.PointerX(), 300 - input.PointerY()});
    Frame({0, 0, 1});
    Frame({0, 0, 1});
  }
  // Read straight from the state, so on the closing word it shows whatever Level holds; the
  // closing-word tests check Finished instead.
  std::int32_t Level() const { return run.State.Level; }
  // Missing records and records that fail to decode both give empty Records here, so a test cannot
  // tell those two apart through this.
  game::Records Stored() {
    const auto bytes = storage.LoadRecords();
    if (!bytes) return {};
    std::string problem;
    return game::DecodeRecords(*bytes, &problem).value_or(game::Records{});
  }

  game::MemoryStorage storage;
  platform::ScriptedInput input;
  game::Game run;
  platform::Canvas canvas;
  platform::NullScreen screen;
  // Declared after the four members it takes by reference, since members are built in declaration
  // order.
  app::GameLoop loop{run, input, screen, canvas};
};

TEST_F(LevelChoice, StaysWithinLevelOneAndTheHighestReached) {
  // Progress 2 and no records make 2 the highest reached: Page Down stays at 2 and Page Up stops
  // at 1.
  ASSERT_NO_FATAL_FAILURE(Start(2));
  const std::pair<int, std::int32_t> steps[] = {{platform::kKeyPageDown, 2},
                                                {platform::kKeyPageUp, 1},
                                                {platform::kKeyPageUp, 1},
                                                {platform::kKeyPageDown, 2},
                                                {platform::kKeyPageDown, 2}};
  for (const auto& [key, want] : steps) {
    Key(key);
    EXPECT_EQ(Level(), want);
  }
  EXPECT_EQ(storage.Progress(), 2) << "choosing stores nothing until the level is left";
}

TEST_F(LevelChoice, AChosenLevelStartsAsALevelStartsAndPlaysOn) {
  ASSERT_NO_FATAL_FAILURE(Start(3));
  // A move and a click commit one line without finishing, so there is history for the level change
  // to clear.
  Frame({40, 40});
  Frame({0, 0, 1});
  ASSERT_EQ(loop.History().Commits(), 1);
  Key(platform::kKeyPageUp);
  ASSERT_EQ(Level(), 2);
  EXPECT_EQ(loop.History().Commits(), 0);
  EXPECT_EQ(run.State.DoneLines->size(), 0u);
  // Level 2 starts at (200, 100), so the last pointer move lands there.
  EXPECT_EQ(input.MoveMouseCalls().back(), std::make_pair(200, 100)) << "the pointer is placed";
  FinishAndLeave();
  // Finishing the chosen level 2 leads on to 3 and stores progress 3.
  EXPECT_EQ(Level(), 3);
  EXPECT_EQ(storage.Progress(), 3);
}

TEST_F(LevelChoice, LeavingALevelRecordsItsCommitsAndRaisesTheHighest) {
  ASSERT_NO_FATAL_FAILURE(Start(1));
  // Only the click that leaves a finished level writes records.
  EXPECT_FALSE(storage.LoadRecords()) << "nothing written before a level is left";
  // From the start at (100, 100), a move of 100 and a click commit halfway; FinishAndLeave then
  // commits onto the end, 2 commits in all.
  Frame({0, 100});
  Frame({0, 0, 1});  // a commit halfway
  FinishAndLeave();
  ASSERT_EQ(Level(), 2);
  game::Records r = Stored();
  EXPECT_EQ(r.Highest, 2);
  // The best for level 1 is 2 commits, with kNone in its second field.
  EXPECT_EQ(r.For(1), (game::Records::Best{2, game::Records::kNone}));
  // Page Up replays level 1, and FinishAndLeave finishes it in one commit.
  Key(platform::kKeyPageUp);
  FinishAndLeave();
  EXPECT_EQ(Stored().For(1).Plain, 1) << "a better count replaces the best";
  Key(platform::kKeyPageUp);
  // Two halfway commits reach the end at (100, 300), and the third click leaves: 2 commits, worse
  // than the stored 1.
  Frame({0, 100});
  Frame({0, 0, 1});
  Frame({0, 100});
  Frame({0, 0, 1});
  Frame({0, 0, 1});
  EXPECT_EQ(Stored().For(1).Plain, 1) << "a worse count is no record";
  EXPECT_EQ(Stored().Highest, 2);
}

TEST_F(LevelChoice, AnUndoneFinishRecordsNothing) {
  ASSERT_NO_FATAL_FAILURE(Start(1));
  // A move of 200 and a click commit onto the end, finishing level 1 in one commit; Ctrl+Z undoes
  // that before any leaving click.
  Frame({0, 200});
  Frame({0, 0, 1});
  Key(platform::kCtrl + 'Z');
  EXPECT_FALSE(storage.LoadRecords());
  EXPECT_EQ(Level(), 1);
}

TEST_F(LevelChoice, PageUpFromTheClosingWordGoesBackToTheLastLevel) {
  // Progress 4 with three levels puts the game on the closing word.
  ASSERT_NO_FATAL_FAILURE(Start(4));
  ASSERT_EQ(run.State.Finished, 1);
  Key(platform::kKeyPageDown);
  EXPECT_EQ(run.State.Finished, 1) << "nothing lies beyond the closing word";
  Key(platform::kKeyPageUp);
  EXPECT_EQ(run.State.Finished, 0);
  EXPECT_EQ(Level(), 3);
  Key(platform::kKeyPageDown);
  EXPECT_EQ(Level(), 3) << "never into the closing word";
}

TEST_F(LevelChoice, DamagedRecordsAreReportedAndLeftAsTheyAre) {
  // Three values whose first, 7, is the version the message expects to be refused.
  const std::string damaged = LittleEndian({7, 3, 0});
  testing::internal::CaptureStderr();
  ASSERT_NO_FATAL_FAILURE(Start(1, &damaged));
  // The report may come on a frame after start, so stderr stays captured through one frame.
  Frame();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("the records in records are damaged (its version is 7, not 1)"),
            std::string::npos)
      << said;
  FinishAndLeave();
  // Leaving level 1 must not overwrite the damaged bytes.
  EXPECT_EQ(storage.LoadRecords(), damaged);
  EXPECT_EQ(Level(), 2);
  Key(platform::kKeyPageUp);
  EXPECT_EQ(Level(), 1) << "the level reached in this run still counts";
}

}  // namespace

// What a back end's buttons and text are told: which keys would act, and the counts, as the
// level, its commits and the rules on show change.
TEST_F(LevelChoice, StatusSaysWhichKeysActAndCounts) {
  // Started at 2, the highest reached: the level before is offered, the next is not.
  ASSERT_NO_FATAL_FAILURE(Start(2));
  Frame();
  struct Want {
    const char* after;
    std::int32_t level;
    int commits;
    bool undo, redo, hint, previous, next, help;
  };
  // Compares the six flags as one vector, so a failure shows all of them, with SCOPED_TRACE naming
  // the step.
  const auto check = [&](const Want& w) {
    SCOPED_TRACE(w.after);
    const app::PlayerStatus s = loop.Status();
    EXPECT_EQ(s.Level, w.level);
    EXPECT_EQ(s.Commits, w.commits);
    EXPECT_EQ(
        (std::vector<bool>{s.CanUndo, s.CanRedo, s.CanHint, s.CanPrevious, s.CanNext, s.CanHelp}),
        (std::vector<bool>{w.undo, w.redo, w.hint, w.previous, w.next, w.help}));
  };
  check({"the start, at the highest level reached", 2, 0, false, false, true, true, false, true});
  Frame({0, 100});
  Frame({0, 0, 1});
  check({"a commit", 2, 1, true, false, true, true, false, true});
  Key(platform::kCtrl + 'Z');
  check({"its undo", 2, 0, false, true, true, true, false, true});
  Key(platform::kKeyPageUp);
  check({"the level before", 1, 0, false, false, true, false, true, true});
  // While the rules are shown, only help stays offered; the level and commit count keep their
  // values.
  Key(platform::kKeyF1);
  EXPECT_TRUE(loop.Status().HelpShown);
  check({"the rules shown", 1, 0, false, false, false, false, false, true});
  Key(platform::kKeyF1);
  EXPECT_FALSE(loop.Status().HelpShown);
  // Finishing level 1 in one commit leads to 2, and Page Up back to 1 then shows that best.
  FinishAndLeave();
  check({"level 1 left", 2, 0, false, false, true, true, false, true});
  Key(platform::kKeyPageUp);
  EXPECT_EQ(loop.Status().Best, (game::Records::Best{1, game::Records::kNone}));
  EXPECT_EQ(loop.Status().Par, app::LevelFacts::kUnknown) << "no shipped level: no par known";
}

TEST_F(LevelChoice, StatusOnTheClosingWordOffersTheLevelBeforeAndTheKeys) {
  // Progress 4 past the three levels: the closing word, whose level reads as 0.
  ASSERT_NO_FATAL_FAILURE(Start(4));
  Frame();
  const app::PlayerStatus s = loop.Status();
  EXPECT_EQ(s.Level, 0);
  EXPECT_EQ(
      (std::vector<bool>{s.CanUndo, s.CanRedo, s.CanHint, s.CanPrevious, s.CanNext, s.CanHelp}),
      (std::vector<bool>{false, false, false, true, false, true}));
  Key(platform::kKeyF1);
  // While F1's rules are shown, the level before is not offered even from the closing word.
  EXPECT_FALSE(loop.Status().CanPrevious) << "thrown away while the keys are shown";
  Key(platform::kKeyF1);
  Key(platform::kKeyPageUp);
  // Page Up from the closing word returns to the last level, 3.
  EXPECT_EQ(loop.Status().Level, 3);
}
