// Level files the fuzzer found harmful, kept in tests/fuzz/regressions and played again here.

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

#include "game/files.h"
#include "game/model.h"
#include "game/rules.h"
#include "game_fixture.h"

namespace {

using LevelFuzzFindings = game_test::GameDir;

// The first start sits at y = INT_MIN + 520, and loading the level puts the pointer there.
// Motion from there overflowed int; now the pointer stops at the ends of the int range.
TEST_F(LevelFuzzFindings, PointerPlacedNearIntMinMovesWithinTheIntRange) {
  std::filesystem::copy_file(
      std::string(FUZZ_REGRESSIONS_DIR) + "/level-first-start-near-int-min.lvl", LevelFilePath(1));
  state.Level = 1;
  ASSERT_EQ(game::LoadLevel(state, context, 1), game::kLevelLoaded);
  ASSERT_EQ(input.PointerY(), INT_MIN + 520);

  const struct {
    int dy;
    int motion;
  } steps[] = {{-100000, -520}, {INT_MAX, INT_MAX}, {INT_MAX, INT_MAX}, {-5, -5}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.dy);
    input.Queue({0, step.dy});
    game::UpdateGame(state, context);
    EXPECT_EQ(state.MouseDY, step.motion);
  }
}

}  // namespace
