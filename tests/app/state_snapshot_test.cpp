// Snapshots of the game state on the shipped levels: a copy taken in the middle of a level and
// assigned back restores the game exactly, frames and all; and solving, inside a game in play,
// leaves that game as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/scene.h"
#include "app/startup.h"
#include "game/files.h"
#include "game/level/level.h"
#include "game/rules.h"
#include "game/solver/script.h"
#include "game/solver/solver.h"
#include "game/state.h"
#include "platform/canvas.h"
#include "platform/screen.h"
#include "platform/scripted_input.h"
#include "tests/game/shipped_levels.h"

namespace {

using game::solver::Frame;

using game_test::ShippedNumbers;
using game_test::Solution;

// The solution's frames up to and including its middle commit, and the rest.
struct Halves {
  std::vector<Frame> first, rest;
  int commits_before = 0, commits_after = 0;
};

Halves Split(const std::vector<Frame>& frames) {
  // Every click but the last commits; the last one leaves the level.
  const int clicks = int(std::count_if(
      frames.begin(), frames.end(), [](const Frame& f) { return f.What == Frame::Kind::kClick; }));
  const int commits = clicks - 1;
  Halves h;
  h.commits_before = commits / 2;
  h.commits_after = commits - h.commits_before;
  int seen = 0;
  for (const Frame& f : frames) {
    const bool first = seen < h.commits_before;
    (first ? h.first : h.rest).push_back(f);
    if (f.What == Frame::Kind::kClick) ++seen;
  }
  return h;
}

// A game of its own on the levels in a folder, played through the rules and drawn by a scene of
// its own, as the frame loop does.
class Player {
 public:
  explicit Player(game::Storage& storage) {
    input_.KeepCalls(false);
    run_.Context.StorageSource = &storage;
    run_.Context.InputSource = &input_;
    run_.Context.EndImage = app::MakeDiscMarker();
    app::SetUpCanvas(canvas_);
  }
  void Load(int n) {
    run_.State.Level = n;
    ASSERT_EQ(game::LoadLevel(run_.State, run_.Context, n), game::kLevelLoaded);
  }
  // Plays the frames; with pictures, the canvas after each one.
  void Play(const std::vector<Frame>& frames, std::vector<std::vector<std::uint32_t>>* pictures) {
    for (const Frame& f : frames) {
      if (f.What == Frame::Kind::kMove) {
        input_.Queue({f.X - input_.PointerX(), f.Y - input_.PointerY()});
      } else {
        input_.Queue({0, 0, 1});
      }
      game::UpdateGame(run_.State, run_.Context);
      if (!pictures) continue;
      scene_.Render(canvas_, screen_, run_.State, run_.Context.EndImage.get());
      pictures->emplace_back(canvas_.Pixels(), canvas_.Pixels() + platform::Canvas::kWidth *
                                                                      platform::Canvas::kHeight);
    }
  }
  // The state back as it was, the pointer where it stood then, as a level start places it.
  void Restore(const game::GameState& saved) {
    run_.State = saved;
    input_.MoveMouse(int(saved.PointerX), int(saved.PointerY));
  }
  game::GameState& State() { return run_.State; }
  game::Game& Run() { return run_; }
  platform::ScriptedInput& Input() { return input_; }

 private:
  platform::ScriptedInput input_;
  game::Game run_;
  platform::Canvas canvas_;
  platform::NullScreen screen_;
  app::Scene scene_;
};

class Snapshot : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int n : ShippedNumbers()) {
      storage_.PutLevel(n, game_test::ShippedLevel(n));
    }
  }
  game::MemoryStorage storage_;
};

TEST_F(Snapshot, AHalfwayCopyAssignedBackIsTheHalfwayStateAndPlaysOnAlike) {
  for (int n : ShippedNumbers()) {
    SCOPED_TRACE("level " + std::to_string(n));
    const Halves h = Split(Solution(n));
    Player live(storage_), twin(storage_);
    live.Load(n);
    twin.Load(n);
    live.Play(h.first, nullptr);
    twin.Play(h.first, nullptr);
    ASSERT_EQ(live.State(), twin.State()) << "the rules are not deterministic";

    const game::GameState saved = live.State();
    EXPECT_EQ(saved, twin.State());
    // The live game moves on: a detour, then the rest of the level, which it leaves.
    std::vector<Frame> detour = {{Frame::Kind::kMove, 7, 633, 0}, {Frame::Kind::kClick, 0, 0, 0}};
    live.Play(detour, nullptr);
    live.Play(h.rest, nullptr);
    EXPECT_NE(live.State(), twin.State());
    // A copy sharing anything with the live game would have moved with it.
    EXPECT_EQ(saved, twin.State()) << "the copy changed with the game it was taken from";

    live.Restore(saved);
    EXPECT_EQ(live.State(), twin.State());
    std::vector<std::vector<std::uint32_t>> restored, straight;
    live.Play(h.rest, &restored);
    twin.Play(h.rest, &straight);
    ASSERT_EQ(restored.size(), straight.size());
    for (std::size_t i = 0; i < restored.size(); ++i) {
      ASSERT_EQ(restored[i], straight[i]) << "frame " << i << " after the restore";
    }
    EXPECT_EQ(live.State(), twin.State());
  }
}

TEST(GameStateCopy, KeepsTheContinuationOnItsCommittedSegmentsEnd) {
  game::GameState state;
  state.Starts = {game::CreateStart(game::Vec(10, 10), game::Vec(1, 1))};
  const auto done = game::CreateLine(game::Vec(10, 10), game::Vec(50, 60));
  state.DoneLines = std::make_shared<game::TList>(game::TList{done});
  state.Lines = {game::CreateLine(done->EndPosition, game::CopyVec(*done->EndPosition))};

  game::GameState copy = state;
  EXPECT_NE(copy.Lines[0]->Position, state.Lines[0]->Position) << "not a copy of its own";
  EXPECT_EQ(copy.Lines[0]->Position, (*copy.DoneLines)[0]->EndPosition)
      << "the continuation no longer starts on its committed segment's end";
  EXPECT_EQ(copy, state);
  // Sharing is part of the value: the same coordinates in two vectors are another state.
  copy.Lines[0]->Position = game::CopyVec(*copy.Lines[0]->Position);
  EXPECT_NE(copy, state);
}

// A solve inside a running game, of another level or of the game's own state (a hint), plays on
// states of its own: the game in play, its input and its storage are as they were.
TEST_F(Snapshot, SolvingInsideARunningGameLeavesItAlone) {
  constexpr int kInPlay = 5, kOther = 12;
  const Halves h = Split(Solution(kInPlay));
  Player live(storage_), twin(storage_);
  live.Load(kInPlay);
  twin.Load(kInPlay);
  live.Play(h.first, nullptr);
  twin.Play(h.first, nullptr);
  live.Input().KeepCalls(true);
  storage_.SaveProgress(kInPlay);

  game::level::Refusal why;
  const auto other = game::level::DecodeLevel(game_test::ShippedLevel(kOther), &why);
  ASSERT_TRUE(other) << why.Text;
  EXPECT_TRUE(game::solver::Solve(*other, game::solver::kShippedBounds).Found);
  EXPECT_TRUE(game::solver::Solve(live.State(), game::solver::kShippedBounds).Found);

  EXPECT_EQ(live.State(), twin.State());
  EXPECT_TRUE(live.Input().Calls().empty()) << live.Input().Calls().front();
  EXPECT_EQ(storage_.Progress(), kInPlay);
  std::vector<std::vector<std::uint32_t>> after_solve, without;
  live.Play(h.rest, &after_solve);
  twin.Play(h.rest, &without);
  EXPECT_EQ(after_solve, without);
  EXPECT_EQ(live.State(), twin.State());
}

// From the middle of every shipped level the solver finds the rest, no longer than the shipped
// solution's rest, and the rules agree: the pointer is where the state says, also after it has
// wandered off the commit point.
TEST_F(Snapshot, TheSolverFindsTheRestFromTheMiddleOfEveryLevel) {
  for (int n : ShippedNumbers()) {
    SCOPED_TRACE("level " + std::to_string(n));
    const Halves h = Split(Solution(n));
    Player live(storage_);
    live.Load(n);
    live.Play(h.first, nullptr);
    const auto rest = game::solver::Solve(live.State(), game::solver::kShippedBounds);
    ASSERT_TRUE(rest.Found) << rest.Why;
    EXPECT_LE(int(rest.Commits.size()), h.commits_after);
    const auto check =
        game::solver::Replay(live.State(), game::solver::SolutionFrames(rest.Commits), false);
    EXPECT_TRUE(check.Completed) << check.Problem;

    // Off the commit point the next segments still begin where the active ones began.
    live.Play({{Frame::Kind::kMove, 320, 320, 0}}, nullptr);
    const auto moved = game::solver::Solve(live.State(), game::solver::kShippedBounds);
    ASSERT_TRUE(moved.Found) << moved.Why;
    const auto replayed =
        game::solver::Replay(live.State(), game::solver::SolutionFrames(moved.Commits), false);
    EXPECT_TRUE(replayed.Completed) << replayed.Problem;
  }
}

}  // namespace
