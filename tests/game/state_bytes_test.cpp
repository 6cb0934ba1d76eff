// The game state's bytes: read back they equal the state written, sharing and odd floats
// included; damaged bytes are refused in one line and leave the state alone.

#include "game/state_bytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "game/level/level.h"
#include "game/model.h"
#include "game/solver/solver.h"
#include "game/state.h"

namespace {

using game::solver::Frame;

// Two lines, one mirrored, ends and a wall, as a level made in code is.
game::GameState Installed() {
  game::level::Level level;
  level.Starts = {{100, 100, 1, 1}, {300, 300, -1, 1}};
  level.Ends = {{150, 100}, {500, 500}};
  level.Obstacles = {{20, 500, 30, 30}};
  level.Header = game::level::NaturalCounts(level);
  game::GameState state;
  EXPECT_TRUE(game::solver::InstallLevel(state, level));
  return state;
}

// After two commits, the first line finished on its end: done lines whose ends the running
// segments start from, an empty slot, a green end, the pointer moved.
game::GameState Played() {
  const auto played = game::solver::Replay(Installed(),
                                           {{Frame::Kind::kMove, 120, 100},
                                            {Frame::Kind::kClick},
                                            {Frame::Kind::kMove, 150, 100},
                                            {Frame::Kind::kClick},
                                            {Frame::Kind::kMove, 170, 130}},
                                           true);
  EXPECT_EQ(played.Commits, 2) << played.Problem;
  return played.State;
}

game::GameState Odd() {
  game::GameState s = Played();
  s.Lines[1]->EndPosition->X = std::numeric_limits<float>::quiet_NaN();
  s.Lines[1]->EndPosition->Y = -0.0f;
  s.Ends[1]->Position->X = std::numeric_limits<float>::infinity();
  s.Lasers.Length = std::int64_t{1} << 40;
  s.PointerX = std::numeric_limits<std::int64_t>::min();
  s.MouseDX = -7;
  // Two slots holding one vector.
  s.Obstacles.push_back(std::make_shared<game::TObstacle>(*s.Obstacles[0]));
  return s;
}

TEST(StateBytes, ReadBackEqualsTheStateWritten) {
  const std::vector<std::pair<const char*, game::GameState>> states = {
      {"empty", game::GameState{}},
      {"installed", Installed()},
      {"played", Played()},
      {"odd", Odd()},
  };
  for (const auto& [name, state] : states) {
    SCOPED_TRACE(name);
    game::GameState back;
    std::string problem;
    ASSERT_TRUE(game::StateFromBytes(game::StateBytes(state), back, &problem)) << problem;
    EXPECT_TRUE(back == state);
    EXPECT_EQ(game::StateBytes(back), game::StateBytes(state));
  }
}

// The sharing matters to the rules: a running segment starts on its done segment's very end.
TEST(StateBytes, SharingSurvives) {
  const game::GameState state = Played();
  game::GameState back;
  ASSERT_TRUE(game::StateFromBytes(game::StateBytes(state), back, nullptr));
  ASSERT_TRUE(back.Lines[1] && back.DoneLines && back.DoneLines->size() == 4);
  EXPECT_EQ(back.Lines[1]->Position.get(), (*back.DoneLines)[3]->EndPosition.get());
}

TEST(StateBytes, EveryCutShortIsRefusedAndLeavesTheState) {
  const std::vector<std::uint8_t> bytes = game::StateBytes(Played());
  const game::GameState kept = Installed();
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    game::GameState state = kept;
    std::string problem;
    ASSERT_FALSE(game::StateFromBytes(std::span(bytes).first(n), state, &problem)) << n;
    EXPECT_TRUE(state == kept) << n;
    EXPECT_EQ(problem.rfind("the game state ", 0), 0u) << problem;
    EXPECT_EQ(problem.find('\n'), std::string::npos);
  }
}

TEST(StateBytes, DamagedBytesAreRefusedInOneLine) {
  const std::vector<std::uint8_t> good = game::StateBytes(Installed());
  // The header is 2 + 6 + 2 * 5 four-byte words; the starts' count follows.
  constexpr std::size_t kStarts = 4 * (2 + 6 + 10);
  auto put = [](std::vector<std::uint8_t> b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.at(at + std::size_t(i)) = std::uint8_t(v >> (8 * i));
    return b;
  };
  std::vector<std::uint8_t> longer = good;
  longer.push_back(0);
  game::GameState unplaced = Installed();
  unplaced.Starts[0]->Position = nullptr;
  // After the starts' count: the first start's tag, then its position's tag.
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* says;
  } cases[] = {
      {"not a state", put(good, 0, 0x12345678), "is no game state"},
      {"a later version", put(good, 4, 2), "version"},
      {"huge count", put(good, kStarts, 0xFFFFFFFF), "counts more records than it holds"},
      {"a start named before any record", put(good, kStarts + 4, 9),
       "names a record it has not given"},
      {"a position naming a later record", put(good, kStarts + 8, 2 + 5), "names a record"},
      {"a position naming a start", put(good, kStarts + 8, 2 + 0), "names a record"},
      {"a start without its position", game::StateBytes(unplaced), "rules cannot read"},
      {"bytes after the end", longer, "goes on past its end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    game::GameState state;
    std::string problem;
    EXPECT_FALSE(game::StateFromBytes(c.bytes, state, &problem));
    EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
    EXPECT_TRUE(state == game::GameState{});
  }
}

}  // namespace
