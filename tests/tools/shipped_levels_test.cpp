// The levels that ship: built from their sources, each beyond a single click, and all of them
// played from level 1 to the closing screen through the game's own loader and rules.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "game/files.h"
#include "game/level/level.h"
#include "game/level/overlap.h"
#include "game/model.h"
#include "game/rules.h"
#include "game/solver/script.h"
#include "game/solver/solver.h"
#include "game/state.h"
#include "platform/scripted_input.h"
#include "tests/game/shipped_levels.h"

namespace {

namespace fs = std::filesystem;

using game_test::kLevelDir;
using game_test::ReadText;
using game_test::ShippedNumbers;
using game_test::Solution;

// Reads the shipped .lvl for level n and decodes it. A refusal is recorded as a failure with its
// text, and an empty Level is returned so the calling test keeps going.
game::level::Level Decoded(int n) {
  const auto path = kLevelDir / (std::to_string(n) + ".lvl");
  game::level::Refusal why;
  auto level = game::level::DecodeLevel(ReadText(path), &why);
  EXPECT_TRUE(level) << path << ": " << why.Text;
  return level.value_or(game::level::Level{});
}

TEST(ShippedLevels, AreNumberedFromOneWithoutGaps) {
  const auto numbers = ShippedNumbers();
  // The levels must run 1, 2, 3 and so on without gaps. For example, {1, 2, 4} fails at index 2
  // because 4 is not 3.
  ASSERT_GE(numbers.size(), 30u);
  for (std::size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], int(i) + 1);
}

TEST(ShippedLevels, EachFileIsWhatItsSourceCompilesTo) {
  for (int n : ShippedNumbers()) {
    SCOPED_TRACE("level " + std::to_string(n));
    const auto src = kLevelDir / (std::to_string(n) + ".txt");
    game::level::Error e;
    // The source is parsed with its own path as the name, so parse errors point into the .txt
    // file.
    const auto level = game::level::ParseLevelText(ReadText(src), src.string(), &e);
    ASSERT_TRUE(level) << e.Message;
    const std::string shipped = ReadText(kLevelDir / (std::to_string(n) + ".lvl"));
    const auto compiled = game::level::EncodeLevel(*level);
    const std::string lvl = "res/lvl/" + std::to_string(n) + ".lvl";
    const std::string txt = "res/lvl/" + std::to_string(n) + ".txt";
    // Compares the encoded bytes as one string against the shipped file, so any difference is a
    // single failure carrying the recompile hint.
    EXPECT_TRUE(std::string(compiled.begin(), compiled.end()) == shipped)
        << lvl << " is not what " << txt << " compiles to: recompile it with\n"
        << "  build/<dir>/tools/skerrilan-level compile " << txt << " -o " << lvl << "\n"
        << "or run tools/make-levels.sh, which also solves and draws every level again.";
  }
}

TEST(ShippedLevels, NoneAfterTheFirstFallsToOneCommit) {
  for (int n : ShippedNumbers()) {
    // Level 1 is left out, since it is allowed to fall to a single click.
    if (n == 1) continue;
    const auto singles = game::solver::OneCommitSolutions(Decoded(n));
    // The message is built only when the expectation fails, that is when singles is non-empty, so
    // reading singles[0] there is in range.
    EXPECT_TRUE(singles.empty()) << "level " << n << " is completed by one commit at ("
                                 << singles[0].X << ", " << singles[0].Y << ")";
  }
}

// A level on another's walls plays much as that one does, however its lines differ.
TEST(ShippedLevels, NoTwoShareMoreThanHalfTheirObstacleCells) {
  const auto numbers = ShippedNumbers();
  std::vector<game::level::Level> levels;
  for (int n : numbers) levels.push_back(Decoded(n));
  // Each unordered pair is compared once (j starts past i), so 30 levels make 435 comparisons.
  for (std::size_t i = 0; i < levels.size(); ++i) {
    for (std::size_t j = i + 1; j < levels.size(); ++j) {
      const auto o = game::level::ObstacleOverlap(levels[i], levels[j]);
      EXPECT_FALSE(o.Above(50)) << "levels " << numbers[i] << " and " << numbers[j] << " share "
                                << o.Shared << " of the " << o.Either << " cells their walls cover";
    }
  }
}

// One row of the docs table. Every value is kept as text so it compares directly with what the
// test formats, including "none" and "unknown".
struct StatedPars {
  int Level = 0;
  std::string Par, FairPar;  // "none" when there is no solution
  std::string Difficulty;
};

// The table of levels in docs/levels.md, its columns found by their headings.
std::vector<StatedPars> ParsInTheDocs() {
  std::vector<StatedPars> rows;
  std::istringstream doc(ReadText(fs::path(SKERRILAN_SOURCE_DIR) / "docs" / "levels.md"));
  // Splits a table line into cells. It drops the leading '|', splits on '|' and trims one padding
  // character from each side. For example, "| 3 | 2 | 2 |" gives "3", "2", "2"; the text after the
  // final '|' is empty and yields no cell.
  auto cells_of = [](const std::string& line) {
    std::vector<std::string> cells;
    std::istringstream cols(line.substr(1));
    for (std::string cell; std::getline(cols, cell, '|');) {
      cells.push_back(cell.substr(1, cell.size() >= 2 ? cell.size() - 2 : 0));
    }
    return cells;
  };
  std::vector<std::string> heads;
  // Finds a column by its heading in the most recent heading row. A missing heading or a short row
  // gives a placeholder such as "(no Par column)", which then fails the comparison with a readable
  // value.
  auto column = [&](const std::vector<std::string>& cells, const std::string& head) {
    const auto at = std::find(heads.begin(), heads.end(), head);
    const auto i = static_cast<std::size_t>(at - heads.begin());
    return at != heads.end() && i < cells.size() ? cells[i] : "(no " + head + " column)";
  };
  for (std::string line; std::getline(doc, line);) {
    // Heading rows replace heads each time one is seen. The heading row then falls through the
    // next test, because its third character is 'L' and not a digit.
    if (line.rfind("| Level |", 0) == 0) heads = cells_of(line);
    // Only data rows pass, those whose third character is a digit as in "| 12 |"; separator rows
    // like "|---" are skipped.
    if (line.size() < 3 || line[0] != '|' || !std::isdigit(static_cast<unsigned char>(line[2]))) {
      continue;
    }
    const auto cells = cells_of(line);
    if (cells.size() < 3) continue;
    rows.push_back({std::stoi(cells[0]), column(cells, "Par"), column(cells, "Fair par"),
                    column(cells, "Difficulty")});
  }
  return rows;
}

// Every shipped level's par, fair par and difficulty at the shipped bounds are the ones
// docs/levels.md states, and the solution shipped beside it is the one the solver writes (the
// fair one when there is one), so a faster solver finds the very same answers.
TEST(ShippedLevels, SolverFindsTheStatedParsAndTheShippedSolutions) {
  const auto stated = ParsInTheDocs();
  // A row count that differs from the shipped count means a level is missing from the docs or
  // listed twice.
  ASSERT_EQ(stated.size(), ShippedNumbers().size()) << "docs/levels.md lists every level once";
  for (const auto& row : stated) {
    SCOPED_TRACE("level " + std::to_string(row.Level));
    const auto level = Decoded(row.Level);
    game::solver::Solver solver(level, game::solver::kShippedBounds);
    // Exact and fair are solved on the same solver, in that order.
    const auto exact = solver.Solve(false);
    const auto fair = solver.Solve(true);
    auto par = [](const game::solver::Solution& s) {
      return s.Found ? std::to_string(s.Commits.size()) : "none";
    };
    EXPECT_EQ(par(exact), row.Par) << exact.Why;
    EXPECT_EQ(par(fair), row.FairPar) << fair.Why;
    // The shipped .solution is the fair answer when one exists and the exact one otherwise.
    const auto& shipped = fair.Found ? fair : exact;
    EXPECT_EQ(game::solver::SolutionScript(shipped),
              ReadText(kLevelDir / (std::to_string(row.Level) + ".solution")));
    // The difficulty is that of the moves the shipped solution keeps to.
    const auto rated = solver.Difficulty(fair.Found);
    EXPECT_EQ(rated.Found ? game::solver::FormatDifficulty(rated.Figure) : "unknown",
              row.Difficulty)
        << rated.Why;
  }
}

// The player's run: a fresh directory with the shipped levels and no progress file, the game's
// loader placing the pointer on each level's first start, and every frame of the solutions
// going through UpdateGame with scripted input.
class PlayThrough : public ::testing::Test {
 protected:
  void SetUp() override {
    old_dir_ = fs::current_path();
    std::string tmpl = (fs::temp_directory_path() / "skerrilan-play-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so tmpl ends up holding the created directory's name.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    fs::create_directories(dir_ / "res" / "lvl");
    // Only .lvl files are copied, so the run starts with no progress file.
    for (int n : ShippedNumbers()) {
      const auto name = std::to_string(n) + ".lvl";
      fs::copy_file(kLevelDir / name, dir_ / "res" / "lvl" / name);
    }
    // The game's relative paths (res/lvl and progress) resolve inside the temporary directory from
    // here on.
    fs::current_path(dir_);
    input_.KeepCalls(false);
    context.InputSource = &input_;
  }
  void TearDown() override {
    // The old working directory is restored before removal, and the error_code overload keeps a
    // failed cleanup from throwing.
    fs::current_path(old_dir_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Queues one frame of relative pointer motion and presses, then runs exactly one UpdateGame step
  // on it.
  void Frame(int dx, int dy, int presses) {
    input_.Queue({dx, dy, presses, 0, false});
    game::UpdateGame(state, context);
  }

  platform::ScriptedInput input_;
  game::Game run;
  // These references are declared after run, so they bind once run is built.
  game::GameState& state = run.State;
  game::GameContext& context = run.Context;
  fs::path old_dir_, dir_;
};

TEST_F(PlayThrough, EverySolutionCompletesItsLevelAndTheLastEndsTheGame) {
  const auto numbers = ShippedNumbers();
  ASSERT_FALSE(numbers.empty());
  // With no progress file present, loading progress is expected to start at level 1.
  game::LoadProgress(state, context);
  ASSERT_EQ(state.Level, 1);
  game::LoadLevel(state, context, state.Level);

  for (int n : numbers) {
    SCOPED_TRACE("level " + std::to_string(n));
    ASSERT_EQ(state.Level, n);
    ASSERT_EQ(state.Finished, 0);
    const auto frames = Solution(n);
    ASSERT_FALSE(frames.empty());
    int commits = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const auto& f = frames[i];
      ASSERT_EQ(state.Level, n) << "the level ended before line " << f.Line;
      if (f.What == game::solver::Frame::Kind::kMove) {
        ASSERT_TRUE(f.X >= 0 && f.X < 640 && f.Y >= 0 && f.Y < 640)
            << "line " << f.Line << " leaves the window";
        // Script moves are absolute, but input is relative. For example, with the pointer at (100,
        // 100), a move to (520, 320) queues Frame(420, 220, 0).
        Frame(f.X - input_.PointerX(), f.Y - input_.PointerY(), 0);
      } else {
        // DoneLines may be null before the first commit, and it counts as 0 then.
        const std::size_t before = state.DoneLines ? state.DoneLines->size() : 0;
        Frame(0, 0, 1);
        // A click in the final frame finishes the level, so it is neither checked for a new
        // committed line nor counted.
        if (i + 1 < frames.size()) {
          ASSERT_GT(state.DoneLines->size(), before)
              << "click on line " << f.Line << " committed nothing";
          ++commits;
        }
      }
    }
    EXPECT_GE(commits, n == 1 ? 1 : 2);
    if (n != numbers.back()) {
      EXPECT_EQ(state.Level, n + 1) << "the last click did not advance";
      // The first byte of the progress file holds the level reached. For example, after level 3 it
      // is 4.
      std::ifstream progress("progress", std::ios::binary);
      char b[4] = {};
      progress.read(b, 4);
      EXPECT_EQ(b[0], static_cast<char>(n + 1));
    }
  }
  // After the last level the game reports finished, wraps back to level 1, and stores 1 as four
  // bytes.
  EXPECT_EQ(state.Finished, 1);
  EXPECT_EQ(state.Level, 1);
  EXPECT_EQ(ReadText("progress"), std::string("\x01\x00\x00\x00", 4));
}

}  // namespace
