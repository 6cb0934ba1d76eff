/*
 * Checks the model's basic building blocks: converting whole coordinates to float vectors, whether
 * records share or copy the vectors they are given, the empty state of plain records, and how
 * TInput::Update samples mouse motion and presses from an input source into GameState. The input
 * tests run a ScriptedInput through a Game's state and context, so each Update reads only what was
 * scripted since the previous one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "game/model.h"
#include "game/state.h"
#include "platform/scripted_input.h"

namespace {

using game::TVector;

// x and y are converted by game::Vec; want_x and want_y are the exact floats expected back.
struct VecCase {
  std::int32_t x, y;
  float want_x, want_y;
};

class VecTest : public ::testing::TestWithParam<VecCase> {};

TEST_P(VecTest, GivesTheNearestFloat) {
  const VecCase c = GetParam();
  const auto v = game::Vec(c.x, c.y);
  EXPECT_EQ(v->X, c.want_x);
  EXPECT_EQ(v->Y, c.want_y);
}

// Past 2^24 a float cannot hold every integer: 16777217 rounds to 16777216, and INT32_MAX
// (2147483647) rounds up to 2147483648.0f.
INSTANTIATE_TEST_SUITE_P(Cases, VecTest,
                         ::testing::Values(VecCase{0, 0, 0.0f, 0.0f}, VecCase{-1, 7, -1.0f, 7.0f},
                                           VecCase{(1 << 24) + 1, -((1 << 24) + 1), 16777216.0f,
                                                   -16777216.0f},
                                           VecCase{std::numeric_limits<std::int32_t>::max(),
                                                   std::numeric_limits<std::int32_t>::min(),
                                                   2147483648.0f, -2147483648.0f}));

TEST(Vectors, CopyIsIndependent) {
  const auto v = game::Vec(3, 4);
  const auto c = game::CopyVec(*v);
  c->X = 9;
  EXPECT_EQ(v->X, 3.0f);
  EXPECT_EQ(c->Y, 4.0f);
}

// The records keep the same vector, not a copy, so one write to v shows through the start, the
// line and the end.
TEST(Vectors, RecordsShareTheVectorTheyAreGiven) {
  const auto v = game::Vec(10, 20);
  const auto start = game::CreateStart(v, game::Vec(1, 1));
  const auto line = game::CreateLine(game::Vec(0, 0), v);
  const auto end = game::CreateEnd(v);
  v->X = 99;
  EXPECT_EQ(start->Position->X, 99.0f);
  EXPECT_EQ(line->EndPosition->X, 99.0f);
  EXPECT_EQ(end->Position.get(), v.get());
  EXPECT_EQ(line->err, 0);
  EXPECT_EQ(end->fin, 0);
}

TEST(Records, PlainConstructionIsEmpty) {
  const game::TLine line;
  const game::TObstacle obstacle;
  const game::TLaser laser;
  EXPECT_EQ(line.Position, nullptr);
  EXPECT_EQ(line.EndPosition, nullptr);
  EXPECT_EQ(line.err, 0);
  EXPECT_EQ(obstacle.Size, nullptr);
  EXPECT_EQ(laser.Angle, 0.0);
}

class InputSample : public ::testing::Test {
 protected:
  // Update samples nothing unless the context points at a source, so every test needs this link
  // before its first Update.
  void SetUp() override { context.InputSource = &input; }
  platform::ScriptedInput input;
  game::Game run;
  game::GameState& state = run.State;
  game::GameContext& context = run.Context;
};

// The second Update reads zeros because the first one took the queued motion and presses.
TEST_F(InputSample, QueriesMotionThenPressesAndConsumesThem) {
  input.MovePointer(5, -3);
  input.Press(2);
  game::TInput::Update(state, context.InputSource);
  EXPECT_EQ(state.MouseDX, 5);
  EXPECT_EQ(state.MouseDY, -3);
  EXPECT_EQ(state.MouseClicks, 2);
  EXPECT_EQ(input.Calls(), (std::vector<std::string>{"MotionX", "MotionY", "LeftPresses"}));

  game::TInput::Update(state, context.InputSource);
  EXPECT_EQ(state.MouseDX, 0);
  EXPECT_EQ(state.MouseDY, 0);
  EXPECT_EQ(state.MouseClicks, 0);
}

// MoveMouse places the pointer without reporting motion. DiscardMouse then drops the press but
// keeps the 7, 8 motion queued before it.
TEST_F(InputSample, PlacingThePointerLeavesNoMotionAndDiscardKeepsTheReference) {
  input.MovePointer(40, 40);
  input.MoveMouse(100, 200);
  game::TInput::Update(state, context.InputSource);
  EXPECT_EQ(state.MouseDX, 0);
  EXPECT_EQ(state.MouseDY, 0);

  input.MovePointer(7, 8);
  input.Press();
  input.DiscardMouse();
  game::TInput::Update(state, context.InputSource);
  EXPECT_EQ(state.MouseDX, 7);
  EXPECT_EQ(state.MouseDY, 8);
  EXPECT_EQ(state.MouseClicks, 0);
}

// With no source, Update clears the previous sample instead of keeping the 5s.
TEST_F(InputSample, WithoutASourceTheMouseIsLeftAlone) {
  state.MouseDX = state.MouseDY = state.MouseClicks = 5;
  context.InputSource = nullptr;
  game::TInput::Update(state, context.InputSource);
  EXPECT_EQ(state.MouseDX, 0);
  EXPECT_EQ(state.MouseDY, 0);
  EXPECT_EQ(state.MouseClicks, 0);
}

// Each queued step gives x motion, y motion, presses and Escape hits. PointerX ends at 2, the sum
// of the two steps' x motion, 3 and -1.
TEST(ScriptedInput, TakesOneStepPerSampleThenReportsClose) {
  platform::ScriptedInput input;
  input.CloseWhenDone(true);
  input.Queue({3, 4, 1});
  input.Queue({-1, 0, 0, 2});
  EXPECT_EQ(input.CloseRequested(), 0);
  EXPECT_EQ(input.MotionX(), 3);
  EXPECT_EQ(input.MotionY(), 4);
  EXPECT_EQ(input.LeftPresses(), 1);
  EXPECT_EQ(input.MotionX(), -1);
  EXPECT_EQ(input.KeyHits(platform::kKeyEscape), 2);
  EXPECT_EQ(input.KeyHits(platform::kKeyEscape), 0);
  EXPECT_EQ(input.CloseRequested(), 1);
  EXPECT_EQ(input.PointerX(), 2);
}

}  // namespace
