// The share of obstacle cells two levels have: which pixels count, where they are cut off, and
// the figure compared against a limit.

#include "game/level/overlap.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using game::level::Level;
using game::level::Obstacle;

Level Walls(std::vector<Obstacle> obstacles) {
  Level level;
  level.Obstacles = std::move(obstacles);
  return level;
}

struct CellCase {
  const char* name;
  std::vector<Obstacle> obstacles;
  std::size_t cells;
};

void PrintTo(const CellCase& c, std::ostream* os) {
  *os << c.name;
}

class Cells : public ::testing::TestWithParam<CellCase> {};

TEST_P(Cells, CountOnlyThePixelsInTheWindow) {
  EXPECT_EQ(game::level::ObstacleCellsOf(Walls(GetParam().obstacles)).count(), GetParam().cells);
}

INSTANTIATE_TEST_SUITE_P(
    Obstacles, Cells,
    ::testing::Values(
        CellCase{"OnePixel", {{0, 0, 1, 1}}, 1}, CellCase{"AWholeCell", {{8, 8, 8, 8}}, 1},
        // Pixels 7 and 8 lie in two cells; the far edge is not a pixel of the rectangle.
        CellCase{"StraddlingACellEdge", {{7, 0, 2, 1}}, 2},
        CellCase{"EndingOnACellEdge", {{0, 0, 16, 8}}, 2},
        CellCase{"ReachingFarOutOfTheWindow", {{-1000, 96, 3000, 8}}, 80},
        CellCase{"OutsideTheWindow", {{640, 0, 50, 50}, {-50, -50, 50, 50}}, 0},
        CellCase{"NoWidthOrNegativeSize", {{100, 100, 0, 40}, {100, 100, -40, 40}}, 0},
        CellCase{"NearTheIntegerLimit", {{2147483600, 0, 2147483647, 8}}, 0},
        CellCase{"OverlappingWallsCountOnce", {{0, 0, 16, 8}, {8, 0, 16, 8}}, 3},
        CellCase{"TheWholeWindow", {{0, 0, 640, 640}}, 6400}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Overlap, IsSharedCellsOverCoveredCells) {
  const auto a = Walls({{0, 0, 32, 8}});   // cells 0-3
  const auto b = Walls({{16, 0, 32, 8}});  // cells 2-5
  const auto o = game::level::ObstacleOverlap(a, b);
  EXPECT_EQ(o.Shared, 2);
  EXPECT_EQ(o.Either, 6);
  EXPECT_DOUBLE_EQ(o.Fraction(), 1.0 / 3);
  EXPECT_DOUBLE_EQ(game::level::ObstacleOverlap(a, a).Fraction(), 1.0);
}

TEST(Overlap, LevelsWithoutWallsInTheWindowShareNothing) {
  const auto o = game::level::ObstacleOverlap(Walls({}), Walls({{700, 0, 10, 10}}));
  EXPECT_EQ(o.Either, 0);
  EXPECT_EQ(o.Fraction(), 0.0);
  EXPECT_FALSE(o.Above(0));
}

// Exactly half is allowed under a limit of half; one cell more is not.
TEST(Overlap, AboveIsStrictAndExact) {
  const auto half = game::level::ObstacleOverlap(Walls({{0, 0, 16, 8}}), Walls({{0, 0, 32, 8}}));
  EXPECT_FALSE(half.Above(50));
  EXPECT_TRUE(half.Above(49));
  const auto more = game::level::ObstacleOverlap(Walls({{0, 0, 24, 8}}), Walls({{0, 0, 32, 8}}));
  EXPECT_TRUE(more.Above(50));
}

}  // namespace
