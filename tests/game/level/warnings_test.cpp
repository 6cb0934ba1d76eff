// A level's warnings, as the level tool and the editor show them: a level the game loads but a
// player can be trapped in, or cannot see all of.

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "game/level/warnings.h"

namespace {

struct WarningCase {
  const char* name;
  game::level::Level level;
  std::vector<std::string> warnings;
};
void PrintTo(const WarningCase& c, std::ostream* os) {
  *os << c.name;
}

class Warnings : public ::testing::TestWithParam<WarningCase> {};

TEST_P(Warnings, NameEachFindingInRecordOrder) {
  EXPECT_EQ(game::level::LevelWarnings(GetParam().level), GetParam().warnings);
}

game::level::Level Level(std::vector<game::level::Start> starts,
                         std::vector<game::level::End> ends) {
  game::level::Level level;
  level.Starts = std::move(starts);
  level.Ends = std::move(ends);
  return level;
}

game::level::Level Walled(std::vector<game::level::Start> starts,
                          std::vector<game::level::Obstacle> obstacles) {
  game::level::Level level = Level(std::move(starts), {{600, 600}});
  level.Obstacles = std::move(obstacles);
  return level;
}

// Two ends one free end can reach together are 2 x 10 px apart or closer (the reach is
// inclusive); the window's pixels run from 0 to 639.
INSTANTIATE_TEST_SUITE_P(
    Level, Warnings,
    ::testing::Values(
        WarningCase{"sound", Level({{0, 0, 1, 1}, {639, 639, 1, 1}}, {{100, 100}, {121, 100}}), {}},
        WarningCase{"ends 20 px apart",
                    Level({{10, 10, 1, 1}}, {{100, 100}, {300, 300}, {112, 116}}),
                    {"ends 1 and 3 are 20 px apart: one line can reach both, which can lock the "
                     "level; keep them more than 20 px apart"}},
        WarningCase{"ends on one spot",
                    Level({{10, 10, 1, 1}}, {{50, 50}, {50, 50}}),
                    {"ends 1 and 2 are 0 px apart: one line can reach both, which can lock the "
                     "level; keep them more than 20 px apart"}},
        WarningCase{
            "outside on every side",
            Level({{-1, 5, 1, 1}, {5, 640, 1, 1}}, {{640, 5}, {5, -1}}),
            {"start 1 at (-1, 5) is outside the window",
             "start 2 at (5, 640) is outside the window", "end 1 at (640, 5) is outside the window",
             "end 2 at (5, -1) is outside the window"}},
        WarningCase{"no end for its lines",
                    Level({{10, 10, 1, 1}}, {}),
                    {"the level has no end: its lines can never finish, so it can never be left"}},
        // No lines: the first click leaves it, as every end is reached.
        WarningCase{"neither starts nor ends", Level({}, {}), {}},
        // Strictly inside, as the game samples a segment: on the edge the line is free.
        WarningCase{"starts in walls and on their edges",
                    Walled({{100, 100, 1, 1}, {50, 120, 1, 1}, {149, 149, 1, 1}, {300, 300, 1, 1}},
                           {{50, 50, 100, 100}, {290, 290, 20, 20}, {0, 0, 640, 640}}),
                    {"start 1 at (100, 100) is inside obstacle 1: its line begins in a wall",
                     "start 1 at (100, 100) is inside obstacle 3: its line begins in a wall",
                     "start 2 at (50, 120) is inside obstacle 3: its line begins in a wall",
                     "start 3 at (149, 149) is inside obstacle 1: its line begins in a wall",
                     "start 3 at (149, 149) is inside obstacle 3: its line begins in a wall",
                     "start 4 at (300, 300) is inside obstacle 2: its line begins in a wall",
                     "start 4 at (300, 300) is inside obstacle 3: its line begins in a wall"}},
        WarningCase{"a wall's edges and an empty or inverted wall hold no start",
                    Walled({{50, 100, 1, 1}, {150, 100, 1, 1}, {100, 50, 1, 1}, {100, 150, 1, 1}},
                           {{50, 50, 100, 100}, {100, 100, 0, 10}, {120, 120, -40, -40}}),
                    {}},
        // Far coordinates do not wrap around.
        WarningCase{"a wall reaching past the largest coordinate",
                    Walled({{INT32_MAX - 1, 10, 1, 1}}, {{INT32_MAX - 10, 0, INT32_MAX, 20}}),
                    {"start 1 at (2147483646, 10) is outside the window",
                     "start 1 at (2147483646, 10) is inside obstacle 1: its line begins in a "
                     "wall"}}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// Ends on one spot give a finding for every pair: 10000 ends would give 50 million sentences.
TEST(Warnings, AreCutAfterTheFirstHundredWithTheRestCounted) {
  const std::vector<game::level::End> ends(20, game::level::End{50, 50});
  const auto warnings = game::level::LevelWarnings(Level({{10, 10, 1, 1}}, ends));
  ASSERT_EQ(warnings.size(), game::level::kMostWarnings + 1);
  EXPECT_EQ(warnings[0].rfind("ends 1 and 2 are 0 px apart", 0), 0u) << warnings[0];
  EXPECT_EQ(warnings.back(), "and " + std::to_string(20 * 19 / 2 - 100) + " more like these");
}

// Ten thousand ends on one spot, the most a level may hold: every pair is counted, the first
// hundred worded.
TEST(Warnings, CountEveryPairOfTheMostEndsOnOneSpot) {
  const std::int64_t n = game::level::kMostRecords - 1;
  const std::vector<game::level::End> ends(static_cast<std::size_t>(n), game::level::End{50, 50});
  const auto warnings = game::level::LevelWarnings(Level({{10, 10, 1, 1}}, ends));
  ASSERT_EQ(warnings.size(), game::level::kMostWarnings + 1);
  EXPECT_EQ(warnings[99].rfind("ends 1 and 101 are 0 px apart", 0), 0u) << warnings[99];
  EXPECT_EQ(warnings.back(), "and " + std::to_string(n * (n - 1) / 2 - 100) + " more like these");
}

// The ends outside the window, then every pair of ends compared, in record order, as the words
// say it.
std::vector<std::string> PairByPair(const game::level::Level& level) {
  std::vector<std::string> out;
  std::int64_t more = 0;
  auto say = [&](std::string words) {
    if (out.size() < game::level::kMostWarnings) {
      out.push_back(std::move(words));
    } else {
      ++more;
    }
  };
  const auto& e = level.Ends;
  for (std::size_t i = 0; i < e.size(); ++i) {
    if (e[i].X < 0 || e[i].X >= 640 || e[i].Y < 0 || e[i].Y >= 640) {
      say("end " + std::to_string(i + 1) + " at (" + std::to_string(e[i].X) + ", " +
          std::to_string(e[i].Y) + ") is outside the window");
    }
  }
  for (std::size_t i = 0; i < e.size(); ++i) {
    for (std::size_t j = i + 1; j < e.size(); ++j) {
      const double d = std::hypot(double(e[i].X) - e[j].X, double(e[i].Y) - e[j].Y);
      if (d > 20) continue;
      say("ends " + std::to_string(i + 1) + " and " + std::to_string(j + 1) + " are " +
          std::to_string(std::lround(d)) +
          " px apart: one line can reach both, which can lock the level; keep them more than 20 "
          "px apart");
    }
  }
  if (more > 0) out.push_back("and " + std::to_string(more) + " more like these");
  return out;
}

struct Crowd {
  const char* name;
  std::vector<game::level::End> ends;
};
void PrintTo(const Crowd& c, std::ostream* os) {
  *os << c.name;
}

// Ends scattered at random over a square of `side` pixels from (x, y), some on shared spots.
std::vector<game::level::End> Scattered(int n, std::int32_t x, std::int32_t y, int side,
                                        unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> at(0, side - 1);
  std::vector<game::level::End> ends;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && i % 7 == 0) {
      ends.push_back(ends[static_cast<std::size_t>(at(random)) % ends.size()]);
    } else {
      ends.push_back({static_cast<std::int32_t>(std::int64_t{x} + at(random)),
                      static_cast<std::int32_t>(std::int64_t{y} + at(random))});
    }
  }
  return ends;
}

class CloseEnds : public ::testing::TestWithParam<Crowd> {};

TEST_P(CloseEnds, GiveTheWarningsOfComparingEveryPair) {
  const game::level::Level level = Level({}, GetParam().ends);
  EXPECT_EQ(game::level::LevelWarnings(level), PairByPair(level));
}

INSTANTIATE_TEST_SUITE_P(
    Level, CloseEnds,
    ::testing::Values(
        // On the rim of the reach and just past it, across each axis and the diagonals.
        Crowd{"rim",
              {{100, 100},
               {120, 100},
               {100, 121},
               {112, 116},
               {88, 84},
               {114, 115},
               {85, 115},
               {100, 80},
               {79, 100}}},
        Crowd{"few", Scattered(40, 300, 300, 60, 1)},
        Crowd{"under a hundred pairs", Scattered(30, 0, 0, 640, 2)},
        Crowd{"dense", Scattered(1500, 200, 200, 120, 3)},
        Crowd{"sparse", Scattered(3000, -5000, -5000, 20000, 4)},
        // Offsets past the int range must neither wrap nor join far ends.
        Crowd{"int corners",
              {{INT_MAX, INT_MAX},
               {INT_MAX - 20, INT_MAX},
               {INT_MIN, INT_MIN},
               {INT_MIN, INT_MIN + 20},
               {INT_MIN, INT_MAX},
               {INT_MAX, INT_MIN},
               {INT_MAX, INT_MIN + 3},
               {INT_MIN + 19, INT_MAX - 1}}},
        Crowd{"near int max", Scattered(500, INT_MAX - 100, INT_MAX - 100, 100, 5)}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

}  // namespace
