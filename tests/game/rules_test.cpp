#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "game/files.h"
#include "game/model.h"
#include "game/rules.h"
#include "game_fixture.h"

namespace {

using game_test::GameDir;

class Rules : public GameDir {
 protected:
  // Loads the values as level 1, the level in play.
  void Play(const std::vector<std::int32_t>& values) {
    WriteLevel(1, values);
    state.Level = 1;
    ASSERT_EQ(game::LoadLevel(state, context, 1), game::kLevelLoaded);
  }
  // One frame with this much pointer motion and this many presses since the last one.
  void Frame(int dx, int dy, int presses = 0) {
    input.Queue({dx, dy, presses});
    game::UpdateGame(state, context);
  }
  const game::TVector& FreeEnd(std::size_t slot) const { return *state.Lines[slot]->EndPosition; }
};

struct SteerCase {
  std::int32_t fx, fy;
  int dx, dy;
  float want_x, want_y;
};

class Steering : public Rules, public ::testing::WithParamInterface<SteerCase> {};

TEST_P(Steering, MotionTimesTheStartsFactor) {
  const SteerCase c = GetParam();
  Play({1, 0, 0, 0, 0, 0, 100, 100, c.fx, c.fy});
  Frame(c.dx, c.dy);
  EXPECT_EQ(FreeEnd(0).X, c.want_x);
  EXPECT_EQ(FreeEnd(0).Y, c.want_y);
  EXPECT_EQ(state.Lines[0]->Position->X, 100.0f) << "the fixed end never moves";
}

INSTANTIATE_TEST_SUITE_P(Cases, Steering,
                         ::testing::Values(SteerCase{-2, 0, 3, 5, 94.0f, 100.0f},
                                           SteerCase{1, 1, 3, 5, 103.0f, 105.0f},
                                           SteerCase{0, 3, -4, -2, 100.0f, 94.0f},
                                           SteerCase{1, 1, 0, 0, 100.0f, 100.0f}));

TEST_F(Rules, AllFreeEndsMoveAtOnceAndNearestFloatIsStored) {
  // 2^24 + 1 has no float; the sum is rounded, not carried in double from frame to frame.
  Play({2, 0, 0, 0, 0, 0, 1 << 24, 0, 1, 1, 0, 0, -1, 1});
  Frame(1, 1);
  EXPECT_EQ(FreeEnd(0).X, 16777216.0f);
  EXPECT_EQ(FreeEnd(1).X, -1.0f);
  EXPECT_EQ(FreeEnd(1).Y, 1.0f);
}

TEST_F(Rules, FrameWithoutMotionStillRetestsObstacles) {
  // Start (120, 120) inside the obstacle, start (10, 10) outside.
  Play({2, 0, 1, 0, 0, 0, 120, 120, 1, 1, 10, 10, 1, 1, 100, 100, 50, 50});
  state.Lines[1]->err = 1;
  Frame(0, 0);
  EXPECT_EQ(state.Lines[0]->err, 1);
  EXPECT_EQ(state.Lines[1]->err, 0);
  EXPECT_EQ(FreeEnd(0).X, 120.0f);
}

struct ReachCase {
  std::int32_t x, y;
  bool reached;
};

class Reach : public Rules, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(Reach, CommitFinishesOrContinuesTheLine) {
  const ReachCase c = GetParam();
  // The line starts at the given point; the free end sits on it when the press comes.
  Play({1, 1, 0, 0, 0, 0, c.x, c.y, 1, 1, 100, 100});
  const auto segment = state.Lines[0];
  Frame(0, 0, 1);

  ASSERT_EQ(state.DoneLines->size(), 1u);
  EXPECT_EQ(state.DoneLines->front(), segment);
  EXPECT_EQ(state.EndsReached, c.reached ? 1 : 0);
  EXPECT_EQ(state.Ends[0]->fin, c.reached ? 1 : 0);
  if (c.reached) {
    EXPECT_EQ(state.Lines[0], nullptr);
    return;
  }
  const auto& next = state.Lines[0];
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->Position, segment->EndPosition) << "begins at the committed free end itself";
  EXPECT_NE(next->EndPosition, segment->EndPosition);
  EXPECT_EQ(next->EndPosition->X, segment->EndPosition->X);
  EXPECT_EQ(next->err, 0);
  Frame(5, 5);
  EXPECT_EQ(segment->EndPosition->X, static_cast<float>(c.x)) << "a committed segment is frozen";
  EXPECT_EQ(next->EndPosition->X, static_cast<float>(c.x + 5));
}

INSTANTIATE_TEST_SUITE_P(Cases, Reach,
                         ::testing::Values(ReachCase{106, 108, true}, ReachCase{107, 108, false},
                                           ReachCase{94, 92, true}, ReachCase{100, 111, false}));

TEST_F(Rules, FreeEndInReachOfTwoEndsCountsBoth) {
  Play({1, 2, 0, 0, 0, 0, 102, 100, 1, 1, 100, 100, 105, 100});
  Frame(0, 0, 1);
  EXPECT_EQ(state.EndsReached, 2);
  EXPECT_EQ(state.Ends[0]->fin, 1);
  EXPECT_EQ(state.Ends[1]->fin, 1);
  EXPECT_EQ(state.Lines[0], nullptr);
}

TEST_F(Rules, TwoLinesAtOneEndCountTwiceInSlotOrder) {
  Play({2, 1, 0, 0, 0, 0, 100, 100, 1, 1, 103, 100, 1, 1, 100, 100});
  const auto first = state.Lines[0], second = state.Lines[1];
  Frame(0, 0, 1);
  EXPECT_EQ(state.EndsReached, 2);
  EXPECT_EQ(*state.DoneLines, (game::TList{first, second}));
}

TEST_F(Rules, BlockedSegmentSwallowsThePress) {
  // Line 0 is driven into the obstacle; line 1 comes after it and must still move.
  Play({2, 1, 1, 0, 0, 0, 90, 120, 1, 0, 300, 300, 1, 1, 500, 500, 100, 100, 50, 50});
  const auto blocked = state.Lines[0];
  Frame(70, 0, 1);
  EXPECT_EQ(blocked->err, 1);
  EXPECT_EQ(FreeEnd(1).X, 370.0f);
  EXPECT_TRUE(state.DoneLines->empty());
  EXPECT_EQ(state.Lines[0], blocked);

  Frame(-70, 0);  // back out, no press: the earlier press is gone
  EXPECT_EQ(blocked->err, 0);
  EXPECT_TRUE(state.DoneLines->empty());
}

// The bound on committed segments, from either side: a click that fits commits every line, one
// that would pass it commits nothing, as a blocked one, and advances no level.
struct RoomCase {
  const char* name;
  int free;  // room left before the click, in segments, beyond the two lines
  bool commits;
};
class Room : public Rules, public ::testing::WithParamInterface<RoomCase> {};

TEST_P(Room, AClickCommitsOnlyWithinTheBound) {
  // Two lines, the first one on its end once it has moved 50 pixels.
  Play({2, 1, 0, 0, 0, 0, 100, 100, 1, 1, 300, 300, 1, 1, 150, 100});
  const auto earlier = game::CreateLine(game::Vec(0, 0), game::Vec(1, 1));
  state.DoneLines->assign(
      static_cast<std::size_t>(std::int64_t(game::kMostCommitted) - 2 - GetParam().free), earlier);
  EXPECT_EQ(game::CommitFits(state), GetParam().commits);
  const std::size_t before = state.DoneLines->size();
  Frame(50, 0, 1);
  EXPECT_EQ(state.DoneLines->size(), before + (GetParam().commits ? 2 : 0));
  EXPECT_EQ(state.Lines[0] == nullptr, GetParam().commits);
  EXPECT_EQ(state.EndsReached, GetParam().commits ? 1 : 0);
  EXPECT_EQ(state.Level, 1);
}

INSTANTIATE_TEST_SUITE_P(Bound, Room,
                         ::testing::Values(RoomCase{"RoomForMore", 1, true},
                                           RoomCase{"ExactlyFull", 0, true},
                                           RoomCase{"OneShort", -1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Rules, TwoPressesInOneFrameCommitNothing) {
  Play({1, 1, 0, 0, 0, 0, 100, 100, 1, 1, 100, 100});
  Frame(0, 0, 2);
  EXPECT_TRUE(state.DoneLines->empty());
  EXPECT_EQ(state.EndsReached, 0);
  Frame(0, 0);
  EXPECT_TRUE(state.DoneLines->empty());
}

TEST_F(Rules, LevelWithoutStartsAdvancesOnTheFirstSinglePress) {
  Play({0, 1, 0, 0, 0, 0, 100, 100});
  WriteLevel(2, {1, 0, 0, 0, 0, 0, 10, 20, 1, 1});
  Frame(0, 0);
  Frame(0, 0, 2);
  EXPECT_EQ(state.Level, 1);
  Frame(0, 0, 1);
  EXPECT_EQ(state.Level, 2);
  EXPECT_EQ(StoredProgress(), 2);
  ASSERT_EQ(state.Starts.size(), 1u);
  EXPECT_EQ(input.MoveMouseCalls().back(), (std::pair<int, int>{10, 20}));
}

TEST_F(Rules, TwoLineLevelPlayedToTheNextLevel) {
  // Line 0 follows the mouse, line 1 only its vertical motion; the obstacle lies on line 1's way.
  Play({2,   2,   1,   0,   0,   0,          //
        100, 100, 1,   1,   300, 100, 0, 1,  // starts
        150, 150, 300, 250,                  // ends
        280, 180, 40,  20});                 // obstacle
  WriteLevel(2, {1, 0, 0, 0, 0, 0, 10, 20, 1, 1});

  Frame(50, 50, 1);  // line 0 reaches its end; line 1 goes on from (300, 150)
  EXPECT_EQ(state.Lines[0], nullptr);
  ASSERT_NE(state.Lines[1], nullptr);
  EXPECT_EQ(state.Lines[1]->Position->Y, 150.0f);
  EXPECT_EQ(state.EndsReached, 1);

  Frame(0, 40, 1);  // the free end (300, 190) lies in the obstacle: the press is ignored
  EXPECT_EQ(state.Lines[1]->err, 1);
  EXPECT_EQ(state.DoneLines->size(), 2u);

  Frame(0, 60, 1);  // (300, 250): the second end
  EXPECT_EQ(state.Lines[1], nullptr);
  EXPECT_EQ(state.EndsReached, 2);
  ASSERT_EQ(state.DoneLines->size(), 3u);
  const auto& done = *state.DoneLines;
  EXPECT_EQ(done[2]->Position, done[1]->EndPosition) << "a line's segments stay joined";
  EXPECT_EQ(state.Level, 1) << "the finishing press commits, so it does not advance";
  EXPECT_FALSE(StoredProgress().has_value());

  Frame(0, 0, 1);
  EXPECT_EQ(state.Level, 2);
  EXPECT_EQ(StoredProgress(), 2);
  EXPECT_EQ(state.Finished, 0);
  ASSERT_EQ(state.Lines.size(), 1u);
  EXPECT_TRUE(state.DoneLines->empty());
  EXPECT_EQ(state.EndsReached, 0);
  EXPECT_EQ(input.MoveMouseCalls().back(), (std::pair<int, int>{10, 20}));
}

TEST_F(Rules, ContactsCountedEarlyAdvanceThroughABlockedPress) {
  // The first line finishes at two ends at once, so the count is complete while line 1 is live.
  Play({2,   2,   1,   0,   0,   0,          //
        102, 100, 0,   0,   300, 300, 1, 0,  // starts
        100, 100, 105, 100,                  // ends
        320, 290, 50,  20});                 // obstacle
  WriteLevel(2, {0, 0, 0, 0, 0, 0});
  Frame(0, 0, 1);
  EXPECT_EQ(state.EndsReached, 2);
  ASSERT_NE(state.Lines[1], nullptr);
  Frame(30, 0, 1);
  EXPECT_EQ(state.Level, 2);
}

TEST_F(Rules, CompletingTheLastLevelFinishesWithProgressOne) {
  Play({0, 0, 0, 0, 0, 0});
  Frame(0, 0, 1);
  EXPECT_EQ(state.Finished, 1);
  EXPECT_EQ(state.Level, 1);
  EXPECT_EQ(StoredProgress(), 1);

  input.Queue({5, 5, 1});
  game::UpdateGame(state, context);
  EXPECT_EQ(input.Pending(), 1u) << "a finished game takes no samples";
}

TEST_F(Rules, LevelNumberWrapsPastTheLargest) {
  const std::int32_t top = std::numeric_limits<std::int32_t>::max();
  WriteLevel(top, {0, 0, 0, 0, 0, 0});
  WriteLevel(std::numeric_limits<std::int32_t>::min(), {1, 0, 0, 0, 0, 0, 1, 2, 1, 1});
  state.Level = top;
  ASSERT_EQ(game::LoadLevel(state, context, top), game::kLevelLoaded);
  Frame(0, 0, 1);
  EXPECT_EQ(state.Level, std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(state.Starts.size(), 1u);
}

TEST_F(Rules, BrokenNextLevelKeepsTheLevelReached) {
  Play({0, 0, 0, 0, 0, 0});
  WriteLevel(2, {1, 0, 0, 0, 0, 0, 10, 20});
  ::testing::internal::CaptureStderr();
  Frame(0, 0, 1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The message names the file with the system's own separators.
  EXPECT_NE(err.find(std::filesystem::path("res/lvl/2.lvl").make_preferred().string()),
            std::string::npos)
      << err;
  EXPECT_EQ(context.BrokenLevel, 1);
  EXPECT_EQ(state.Level, 2);
  EXPECT_EQ(StoredProgress(), 2);
  EXPECT_TRUE(state.Starts.empty());
  EXPECT_EQ(state.Finished, 0);
}

}  // namespace
