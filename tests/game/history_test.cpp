// The undo history on levels of many lines: bounded in what it keeps, and still exact in every
// state it gives back.

#include <gtest/gtest.h>

#include <cstddef>

#include "game/files.h"
#include "game/history.h"
#include "game/level/level.h"
#include "game/rules.h"
#include "game/state.h"
#include "platform/scripted_input.h"

namespace {

// `lines` starts following the pointer and one end far off: every click commits every line.
game::level::Level ManyLines(int lines) {
  game::level::Level level;
  for (int i = 0; i < lines; ++i) level.Starts.push_back({5 + i % 600, 5 + i / 600, 1, 1});
  level.Ends = {{5000, 5000}};
  return level;
}

struct Play {
  game::Game game;
  platform::ScriptedInput input;
  explicit Play(int lines) {
    input.KeepCalls(false);
    game.Context.InputSource = &input;
    game::InstallLevel(game.State, ManyLines(lines), &input);
  }
  // The i-th click of the script, after a motion of its own.
  void Click(int i) {
    input.Queue({i % 3 - 1, i % 2, 1});
    game::UpdateGame(game.State, game.Context);
  }
};

bool SameMoves(game::GameState a, game::GameState b) {
  a.MouseDX = a.MouseDY = a.MouseClicks = 0;
  b.MouseDX = b.MouseDY = b.MouseClicks = 0;
  return a == b;
}

// A level of thousands of lines keeps fewer commits to take back, but the oldest one kept, and
// every one on the way back up, is exactly the state the play had there.
TEST(History, ManyLinesKeepFewerCommitsEachExactly) {
  // A bound of its own, as the game's is for levels of thousands of lines: 1000 records, so
  // some 50 lines keep nine or ten commits.
  constexpr int kLines = 50, kClicks = 30;
  Play play(kLines);
  game::History history(1000);
  history.Start(play.game.State);
  for (int i = 0; i < kClicks; ++i) {
    play.Click(i);
    history.Committed(play.game.State);
  }
  const game::GameState last = play.game.State;
  ASSERT_EQ(history.Commits(), kClicks);
  int undone = 0;
  while (history.Undo(play.game.State)) ++undone;
  EXPECT_GT(undone, 0);
  EXPECT_LT(undone, kClicks) << "the oldest commits of so big a level are no longer kept";
  EXPECT_EQ(history.Commits(), kClicks - undone);

  Play again(kLines);
  for (int i = 0; i < history.Commits(); ++i) again.Click(i);
  EXPECT_TRUE(SameMoves(play.game.State, again.game.State));
  EXPECT_TRUE(SameMoves(history.Current(), again.game.State));
  while (history.Redo(play.game.State)) {
  }
  EXPECT_TRUE(SameMoves(play.game.State, last));
  EXPECT_EQ(history.Commits(), kClicks);
}

// The hint plans from the last commit without its segments: the same lines, ends and pointer.
TEST(History, PlanFromIsTheCurrentStateWithoutItsSegments) {
  Play play(3);
  game::History history;
  history.Start(play.game.State);
  play.Click(0);
  history.Committed(play.game.State);
  game::GameState plan = history.PlanFrom(), current = history.Current();
  ASSERT_TRUE(plan.DoneLines);
  EXPECT_TRUE(plan.DoneLines->empty());
  EXPECT_EQ(current.DoneLines->size(), 3u);
  // Each free end's line starts where its committed segment ended, in both.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(plan.Lines[i]->Position->X, current.Lines[i]->Position->X);
    EXPECT_EQ(plan.Lines[i]->EndPosition->Y, current.Lines[i]->EndPosition->Y);
  }
  current.DoneLines->clear();
  EXPECT_TRUE(SameMoves(plan, current));
}

// A state that does not go on from the one on show (another level's, say) cannot share the kept
// segments: the history starts again from it, and still counts the commit.
TEST(History, AStateFromElsewhereStartsTheHistoryAgain) {
  Play play(2), other(5);
  game::History history;
  history.Start(play.game.State);
  play.Click(0);
  history.Committed(play.game.State);
  other.Click(0);
  history.Committed(other.game.State);
  EXPECT_EQ(history.Commits(), 2);
  EXPECT_FALSE(history.CanUndo());
  EXPECT_TRUE(SameMoves(history.Current(), other.game.State));
}

}  // namespace
