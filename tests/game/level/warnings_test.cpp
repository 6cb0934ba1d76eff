// A level's warnings, as the level tool and the editor show them: a level the game loads but a
// player can be trapped in, or cannot see all of.

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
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
             "end 2 at (5, -1) is outside the window"}}),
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

}  // namespace
