// Undo and redo by their keys, through the frame loop: each takes the game back to exactly the
// state right after a commit (or the level's start), the pointer back to where it stood then.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "../game/game_fixture.h"
#include "app/frame_loop.h"
#include "app/startup.h"
#include "game/model.h"
#include "game/rules.h"
#include "game/state.h"
#include "platform/canvas.h"
#include "platform/input.h"
#include "platform/screen.h"

namespace {

using platform::kCtrl;
using platform::kShift;

// Two lines: A from (100, 100), B from (300, 300), both following the pointer; ends at (150, 100)
// and (500, 500); a wall far from both. Moving (+50, 0) puts A on its end.
const std::vector<std::int32_t> kTwoLines = {2,   2, 1, 0,   0,   0,   100, 100, 1,   1,  300,
                                             300, 1, 1, 150, 100, 500, 500, 20,  500, 30, 30};

struct Op {
  enum Kind { kMove, kClick, kKey, kRestart, kSnap, kSameAs, kCommits, kLevel, kPointer };
  Kind kind;
  int a = 0, b = 0;
  const char* name = "";
};
Op Move(int dx, int dy) {
  return {Op::kMove, dx, dy};
}
const Op kClick{Op::kClick};
Op Key(int code) {
  return {Op::kKey, code};
}
const Op kUndo = Key(kCtrl + 'Z');
const Op kBackspace = Key(platform::kKeyBackspace);
const Op kRedo = Key(kCtrl + 'Y');
const Op kShiftRedo = Key(kCtrl + kShift + 'Z');
const Op kRestart{Op::kRestart};
// The state now is kept under a name, or must equal the one kept under it.
Op Snap(const char* name) {
  return {Op::kSnap, 0, 0, name};
}
Op SameAs(const char* name) {
  return {Op::kSameAs, 0, 0, name};
}
Op Commits(int n) {
  return {Op::kCommits, n};
}
Op Level(int n) {
  return {Op::kLevel, n};
}
// Where the last undo or redo put the pointer.
Op PointerAt(int x, int y) {
  return {Op::kPointer, x, y};
}

struct Case {
  const char* name;
  std::vector<Op> ops;
};
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

const Case kCases[] = {
    {"UndoTakesBackTheLastCommitAndRedoMakesItAgain",
     {Snap("start"), Move(20, 0),     kClick,      Snap("one"),
      Move(30, 0),   kClick,          Snap("two"), Commits(2),
      kUndo,         SameAs("one"),   Commits(1),  PointerAt(120, 100),
      kUndo,         SameAs("start"), Commits(0),  PointerAt(100, 100),
      kRedo,         SameAs("one"),   kShiftRedo,  SameAs("two"),
      Commits(2)}},
    {"BackspaceUndoesAndNothingToUndoOrRedoDoesNothing",
     {Snap("start"), kUndo, kBackspace, SameAs("start"), kRedo, SameAs("start"), Move(20, 0),
      kClick, Snap("one"), kRedo, SameAs("one"), kBackspace, SameAs("start"), Commits(0)}},
    {"ANewCommitAfterAnUndoDropsTheRedo",
     {Move(20, 0), kClick, Snap("one"), kUndo, Move(5, 5), kClick, Snap("other"), kRedo,
      SameAs("other"), Commits(1), kUndo, kRedo, SameAs("other")}},
    // Steering goes on from the restored commit point: the free ends moved since are back.
    {"SteeringGoesOnFromTheRestoredCommit",
     {Move(20, 0), kClick, Snap("one"), Move(-30, 0), kClick, Move(-70, 40), kUndo, SameAs("one"),
      Move(30, 0), kClick, Commits(2), Level(3)}},
    // The finishing commit undone: the level is not finished, and the next click commits.
    {"AnUndoneFinishIsAnOrdinaryCommitAgain",
     {Move(50, 0), kClick, Move(150, 200), kClick, Snap("finished"), kUndo, Commits(1), kRedo,
      SameAs("finished"), kUndo, kClick, Commits(2), Level(3)}},
    {"ARedoneFinishLeavesTheLevelAndTheNextStartsWithNothingToUndo",
     {Move(50, 0), kClick, Move(150, 200), kClick, kUndo, kRedo, kClick, Level(4), Commits(0),
      Snap("next"), kUndo, kBackspace, Level(4), SameAs("next")}},
    // Steering and finishing on a restored state never reach back into the states kept.
    {"PlayOnARestoredStateLeavesTheKeptOnesAsTheyWere", {Snap("start"),
                                                         Move(20, 0),
                                                         kClick,
                                                         Snap("one"),
                                                         Move(30, 0),
                                                         kClick,
                                                         Snap("two"),
                                                         kUndo,
                                                         Move(40, 10),
                                                         kRedo,
                                                         SameAs("two"),
                                                         kUndo,
                                                         Move(-5, 7),
                                                         kUndo,
                                                         SameAs("start"),
                                                         Move(50, 0),
                                                         kClick,
                                                         Snap("a-done"),
                                                         kUndo,
                                                         SameAs("start"),
                                                         Move(50, 0),
                                                         kClick,
                                                         SameAs("a-done"),
                                                         kUndo,
                                                         SameAs("start"),
                                                         Move(20, 0),
                                                         kClick,
                                                         SameAs("one")}},
    {"RestartClearsWhatCouldBeUndoneOrRedone",
     {Snap("start"), Move(20, 0), kClick, kUndo, kRestart, kRedo, SameAs("start"), Move(20, 0),
      kClick, kRestart, kUndo, SameAs("start"), Commits(0)}},
};

class TwoLineGame : public game_test::GameDir {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(GameDir::SetUp());
    WriteLevel(3, kTwoLines);
    WriteLevel(4, kTwoLines);
    WriteProgress(game_test::LittleEndian({3}));
    ASSERT_EQ(app::StartGame(run, canvas, &input, "no-such-image.png"), app::kExitOk);
  }

  platform::Canvas canvas;
  platform::NullScreen screen;
  app::GameLoop loop{run, input, screen, canvas};
};

class UndoRedo : public TwoLineGame, public ::testing::WithParamInterface<Case> {};

TEST_P(UndoRedo, Sequence) {
  std::map<std::string, game::GameState> kept;
  int step = 0;
  for (const Op& op : GetParam().ops) {
    SCOPED_TRACE("op " + std::to_string(step++));
    switch (op.kind) {
      case Op::kMove:
        input.Queue({op.a, op.b});
        ASSERT_TRUE(loop.Step());
        break;
      case Op::kClick:
        input.Queue({0, 0, 1});
        ASSERT_TRUE(loop.Step());
        break;
      case Op::kKey:
        input.HitKey(op.a & 0xFF, op.a & ~0xFF);
        input.Queue({});
        ASSERT_TRUE(loop.Step());
        break;
      case Op::kRestart:
        input.HitKey(app::kKeyRestart);
        input.Queue({});
        ASSERT_TRUE(loop.Step());
        break;
      case Op::kSnap:
        kept[op.name] = state;
        break;
      case Op::kSameAs: {
        // The frame that restored it sampled the input too; that sample is no part of the play.
        game::GameState now = state, want = kept.at(op.name);
        now.MouseDX = now.MouseDY = now.MouseClicks = 0;
        want.MouseDX = want.MouseDY = want.MouseClicks = 0;
        EXPECT_TRUE(now == want) << "not the state kept as " << op.name;
        break;
      }
      case Op::kCommits:
        EXPECT_EQ(loop.History().Commits(), op.a);
        break;
      case Op::kLevel:
        EXPECT_EQ(state.Level, op.a);
        break;
      case Op::kPointer:
        ASSERT_FALSE(input.MoveMouseCalls().empty());
        EXPECT_EQ(input.MoveMouseCalls().back(), std::make_pair(op.a, op.b));
        EXPECT_EQ(input.PointerX(), op.a);
        EXPECT_EQ(input.PointerY(), op.b);
        break;
    }
  }
  // Taking back and making again never stores a level: only leaving level 3 did.
  const bool left = state.Level == 4;
  EXPECT_EQ(StoredProgress(),
            left ? std::optional<std::int32_t>(4) : std::optional<std::int32_t>(3));
}

INSTANTIATE_TEST_SUITE_P(Keys, UndoRedo, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// At the bound on committed segments a click commits nothing and the picture says why, until an
// undo or a restart makes room.
TEST_F(TwoLineGame, AClickWithoutRoomSaysSoUntilAnUndoOrARestart) {
  const auto earlier = game::CreateLine(game::Vec(0, 0), game::Vec(1, 1));
  // Room for one more commit of both lines.
  state.DoneLines->assign(game::kMostCommitted - 3, earlier);
  auto click = [&] {
    input.Queue({0, 0, 1});
    ASSERT_TRUE(loop.Step());
  };
  click();
  EXPECT_EQ(state.DoneLines->size(), game::kMostCommitted - 1);
  EXPECT_EQ(loop.Shown().message, "");
  click();
  EXPECT_EQ(state.DoneLines->size(), game::kMostCommitted - 1);
  EXPECT_EQ(loop.Shown().message, app::kNoRoom);
  input.Queue({10, 0});
  ASSERT_TRUE(loop.Step());
  EXPECT_EQ(loop.Shown().message, app::kNoRoom) << "steering alone makes no room";

  input.HitKey(platform::kKeyBackspace);
  input.Queue({});
  ASSERT_TRUE(loop.Step());
  EXPECT_EQ(loop.Shown().message, "");
  EXPECT_EQ(state.DoneLines->size(), game::kMostCommitted - 3);
  click();
  EXPECT_EQ(state.DoneLines->size(), game::kMostCommitted - 1);
  click();
  EXPECT_EQ(loop.Shown().message, app::kNoRoom);

  input.HitKey(app::kKeyRestart);
  input.Queue({});
  ASSERT_TRUE(loop.Step());
  EXPECT_EQ(loop.Shown().message, "");
  EXPECT_TRUE(state.DoneLines->empty());
}

}  // namespace
