// The generator held to what it promises, checked apart from how it works: each level of the table
// solved again under the shipped bounds, replayed through the rules, with no single-commit
// solution and no obstacle that could go; its bytes the table's on every build.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "game/generator/generator.h"
#include "game/generator/random.h"
#include "game/generator/whole.h"
#include "game/level/level.h"
#include "game/level/warnings.h"
#include "game/solver/solver.h"
#include "generated_table.h"

namespace {

using game::generator::Factor;
using game::generator::Generate;
using game::generator::Request;

std::uint64_t Fnv1a64(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

std::string Hex(std::uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

struct Row {
  std::string Line;  // as the table has it, for messages
  Request Ask;
  std::string Hash;
};

// "3-5" a par band; "d8-12" a difficulty band, at any par, as the level tool asks it.
bool ReadBand(std::string_view band, Request* ask) {
  const bool difficulty = !band.empty() && band[0] == 'd';
  if (difficulty) band.remove_prefix(1);
  const auto dash = band.find('-');
  if (dash == std::string_view::npos) return false;
  int lo = 0, hi = 0;
  if (!game::generator::ParseTenths(band.substr(0, dash), &lo) ||
      !game::generator::ParseTenths(band.substr(dash + 1), &hi)) {
    return false;
  }
  if (difficulty) {
    ask->MinDifficulty = lo;
    ask->MaxDifficulty = hi;
    ask->MinPar = 2;
    ask->MaxPar = game::generator::kMostPar;
  } else {
    ask->MinPar = lo / 10;
    ask->MaxPar = hi / 10;
  }
  return true;
}

// The table's rows: "seed lines band factors hash".
std::vector<Row> Rows() {
  std::vector<Row> rows;
  std::string_view table = kGeneratedTable;
  while (!table.empty()) {
    const auto eol = table.find('\n');
    const std::string line(table.substr(0, eol));
    table = eol == std::string_view::npos ? "" : table.substr(eol + 1);
    if (line.empty() || line[0] == '#') continue;
    char seed[32], band[32], factors[128], hash[32];
    int lines = 0;
    Row row{line, {}, {}};
    if (std::sscanf(line.c_str(), "%31s %d %31s %127s %31s", seed, &lines, band, factors, hash) !=
            5 ||
        !game::generator::ParseSeed(seed, &row.Ask.Seed) || !ReadBand(band, &row.Ask)) {
      ADD_FAILURE() << "bad table row: " << line;
      continue;
    }
    row.Ask.Lines = lines;
    std::string problem;
    if (std::string(factors) != "-" &&
        !game::generator::ParseFactors(factors, &row.Ask.Factors, &problem)) {
      ADD_FAILURE() << problem;
    }
    row.Hash = hash;
    rows.push_back(row);
  }
  return rows;
}

void PrintTo(const Row& row, std::ostream* os) {
  *os << row.Line;
}

class GeneratedLevel : public ::testing::TestWithParam<Row> {};

TEST_P(GeneratedLevel, IsProvenNonTrivialAndTheTablesBytes) {
  const Row& row = GetParam();
  const Request& ask = row.Ask;
  const auto made = Generate(ask);
  ASSERT_TRUE(made.Ok) << made.Why;
  const auto& level = made.Level;
  const std::string bytes = game::level::EncodeLevel(level);
  EXPECT_EQ(Hex(Fnv1a64(bytes)), row.Hash) << "the level's bytes changed:\n"
                                           << game::generator::GeneratedText(ask, made);

  ASSERT_EQ(static_cast<int>(level.Starts.size()), ask.Lines);
  EXPECT_EQ(level.Header, game::level::NaturalCounts(level));
  EXPECT_TRUE(game::level::LevelWarnings(level).empty());
  const std::vector<Factor> pool =
      ask.Factors.empty() ? game::generator::DefaultFactors() : ask.Factors;
  for (const auto& s : level.Starts) {
    EXPECT_NE(std::find(pool.begin(), pool.end(), Factor{s.FX, s.FY}), pool.end())
        << "factor " << s.FX << "," << s.FY;
  }

  // The pars again, under the bounds the shipped levels are proven with.
  const auto pars = game::solver::SolveBoth(level, game::solver::kShippedBounds);
  ASSERT_TRUE(pars.Exact.Found) << pars.Exact.Why;
  ASSERT_TRUE(pars.Fair.Found) << pars.Fair.Why;
  const int par = static_cast<int>(pars.Exact.Commits.size());
  const int fair = static_cast<int>(pars.Fair.Commits.size());
  EXPECT_EQ(par, made.Par);
  EXPECT_EQ(fair, made.FairPar);
  EXPECT_GE(par, ask.MinPar);
  EXPECT_LE(fair, ask.MaxPar);

  // The solution handed out plays in the game in fair par commits.
  const auto replay =
      game::solver::Replay(level, game::solver::SolutionFrames(made.Solution), false);
  EXPECT_TRUE(replay.Completed) << replay.Problem;
  EXPECT_EQ(replay.Commits, fair);

  EXPECT_TRUE(game::solver::OneCommitSolutions(level).empty());

  // The fair difficulty as the level tool's check prints it.
  auto fair_bounds = game::solver::kShippedBounds;
  fair_bounds.Fair = true;
  const auto figure = game::solver::Difficulty(level, fair_bounds);
  ASSERT_TRUE(figure.Found) << figure.Why;
  const long tenths = std::lround(figure.Figure * 10);
  EXPECT_EQ(tenths, made.DifficultyTenths);
  if (ask.MinDifficulty >= 0) {
    EXPECT_GE(tenths, ask.MinDifficulty);
    EXPECT_LE(tenths, ask.MaxDifficulty);
  }

  for (std::size_t i = 0; i < level.Obstacles.size(); ++i) {
    auto without = level;
    without.Obstacles.erase(without.Obstacles.begin() + static_cast<std::ptrdiff_t>(i));
    without.Header = game::level::NaturalCounts(without);
    const auto p = game::solver::SolveBoth(without, game::solver::kShippedBounds);
    ASSERT_FALSE(p.Exact.Bounded || p.Fair.Bounded) << "obstacle " << i;
    const bool same = p.Exact.Found && p.Fair.Found &&
                      static_cast<int>(p.Exact.Commits.size()) == par &&
                      static_cast<int>(p.Fair.Commits.size()) == fair;
    EXPECT_FALSE(same) << "obstacle " << i << " can go without changing a par";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, GeneratedLevel, ::testing::ValuesIn(Rows()),
                         [](const auto& info) { return "row" + std::to_string(info.index); });

TEST(Generator, SameRequestSameBytesAndSeedsDiffer) {
  Request ask;
  ask.Lines = 2;
  std::set<std::string> seen;
  for (const std::uint64_t seed : {21u, 22u, 23u}) {
    ask.Seed = seed;
    const auto a = Generate(ask), b = Generate(ask);
    ASSERT_TRUE(a.Ok && b.Ok) << a.Why;
    EXPECT_EQ(game::level::EncodeLevel(a.Level), game::level::EncodeLevel(b.Level));
    EXPECT_EQ(a.Solution, b.Solution);
    seen.insert(game::level::EncodeLevel(a.Level));
  }
  EXPECT_EQ(seen.size(), 3u);
}

TEST(Generator, RefusesWhatCannotBeAskedAndSaysWhatWasNotMet) {
  const struct {
    int Lines, Lo, Hi;
    std::vector<Factor> Factors;
    const char* Why;
  } cases[] = {
      {0, 3, 5, {}, "a level has 1 to 4 lines, not 0"},
      {5, 3, 5, {}, "a level has 1 to 4 lines, not 5"},
      {1, 1, 3, {}, "a par of 1 cannot be asked: a level done in one commit is no puzzle"},
      {1, 5, 4, {}, "the par band 5 to 4 is empty"},
      {1, 40, 40, {}, "a par of 40 is more than the 12 commits the solver searches"},
      {2, 3, 5, {{1, 1}, {0, 0}}, "factors 0,0 would make a line that never moves"},
  };
  for (const auto& c : cases) {
    Request ask;
    ask.Lines = c.Lines;
    ask.MinPar = c.Lo;
    ask.MaxPar = c.Hi;
    ask.Factors = c.Factors;
    EXPECT_EQ(game::generator::CheckRequest(ask), c.Why);
    const auto made = Generate(ask);
    EXPECT_FALSE(made.Ok);
    EXPECT_EQ(made.Why, c.Why);
  }
  // Askable, but past what walls around one line give within the attempts.
  Request hard;
  hard.Seed = 12;
  hard.Lines = 1;
  hard.MinPar = hard.MaxPar = 12;
  hard.Attempts = 3;
  const auto made = Generate(hard);
  EXPECT_FALSE(made.Ok);
  EXPECT_EQ(made.Why, "no level with par 12 for 1 line from seed 12 after 3 attempts");
}

// A flag set while the generator runs ends it with no level and the reason, also when it lands in
// the last attempt, whose stopped solves would otherwise read as a request not met. Each run
// would take seconds to minutes without the flag.
TEST(Generator, StopsWhileItRunsWithNoLevel) {
  for (const int attempts : {60, 1}) {
    SCOPED_TRACE(std::to_string(attempts) + " attempts");
    std::atomic<bool> stop{false};
    Request ask;
    ask.Seed = 5;
    ask.Lines = 4;
    ask.MinPar = ask.MaxPar = 12;
    ask.Attempts = attempts;
    ask.Stop = &stop;
    game::generator::Generated made;
    std::thread running([&] { made = Generate(ask); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop = true;
    running.join();
    EXPECT_FALSE(made.Ok);
    EXPECT_EQ(made.Why, "stopped before a level was made");
  }
}

// A flag that stays down changes no byte of what is made.
TEST(Generator, FlagNeverSetChangesNothing) {
  std::atomic<bool> never{false};
  Request ask;
  ask.Seed = 21;
  ask.Lines = 2;
  const auto plain = Generate(ask);
  ask.Stop = &never;
  const auto flagged = Generate(ask);
  ASSERT_TRUE(plain.Ok) << plain.Why;
  ASSERT_TRUE(flagged.Ok) << flagged.Why;
  EXPECT_EQ(game::level::EncodeLevel(flagged.Level), game::level::EncodeLevel(plain.Level));
  EXPECT_EQ(flagged.Solution, plain.Solution);
  EXPECT_EQ(flagged.Attempt, plain.Attempt);
  EXPECT_EQ(flagged.DifficultyTenths, plain.DifficultyTenths);
}

TEST(Generator, ReadsSeedsAndFactors) {
  std::uint64_t seed = 7;
  EXPECT_TRUE(game::generator::ParseSeed("0", &seed));
  EXPECT_EQ(seed, 0u);
  EXPECT_TRUE(game::generator::ParseSeed("18446744073709551615", &seed));
  EXPECT_EQ(seed, ~std::uint64_t{0});
  for (const char* bad : {"", "-1", "18446744073709551616", "12a", " 1", "0x10"}) {
    EXPECT_FALSE(game::generator::ParseSeed(bad, &seed)) << bad;
  }

  std::vector<Factor> factors;
  std::string problem;
  ASSERT_TRUE(game::generator::ParseFactors("2,-1 -2,0;3,1  2,-1", &factors, &problem));
  EXPECT_EQ(factors, (std::vector<Factor>{{2, -1}, {-2, 0}, {3, 1}}));
  const struct {
    const char* Text;
    const char* Why;
  } refused[] = {
      {"", "factors '': no factor given"},
      {"0,0", "factors '0,0': 0,0 would make a line that never moves"},
      {"5,1",
       "factors '5,1': each factor is X,Y with whole numbers from -4 to 4, as in 2,-1 "
       "-2,0 3,1"},
      {"1",
       "factors '1': each factor is X,Y with whole numbers from -4 to 4, as in 2,-1 -2,0 "
       "3,1"},
      {"1,1x",
       "factors '1,1x': each factor is X,Y with whole numbers from -4 to 4, as in 2,-1 "
       "-2,0 3,1"},
  };
  for (const auto& r : refused) {
    EXPECT_FALSE(game::generator::ParseFactors(r.Text, &factors, &problem)) << r.Text;
    EXPECT_EQ(problem, r.Why);
  }
}

// The figure's band decided on whole numbers: where it is exact (the odds a power of ten) the
// edges fall where rounding puts them; elsewhere the answer is the logarithm's.
TEST(DifficultyBand, WholeNumbersAgreeWithTheFigure) {
  using game::generator::FigureAtLeast;
  using game::generator::FigureAtMost;
  using game::generator::Odds;
  const struct {
    Odds O;
    int Tenths;  // the figure, rounded
  } cases[] = {
      {{1, 10, 1}, 10},         // exactly 1.0
      {{2, 1000, 10}, 50},      // exactly 5.0
      {{1, 5, 5}, 0},           // 0: every candidate finishes
      {{2, 3, 100}, 0},         // below 0, shown as 0
      {{3, 2653, 26978}, 58},   // 10.27 - 4.43
      {{8, 1179, 26978}, 201},  // the figure check prints for a generated level
      {{12, 65535, std::uint64_t{1} << 62}, 391},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Tenths);
    const double digits =
        c.O.Par * std::log10(double(c.O.Candidates)) - std::log10(double(c.O.Solutions));
    EXPECT_EQ(std::lround(std::max(0.0, digits) * 10), c.Tenths);
    EXPECT_TRUE(FigureAtLeast(c.O, c.Tenths));
    EXPECT_TRUE(FigureAtMost(c.O, c.Tenths));
    EXPECT_FALSE(FigureAtLeast(c.O, c.Tenths + 1));
    if (c.Tenths > 0) {
      EXPECT_FALSE(FigureAtMost(c.O, c.Tenths - 1));
    }
  }
  // Half a tenth rounds up: 10^0.05 = 1.12202 lies between these.
  EXPECT_TRUE(FigureAtLeast({1, 1123, 1000}, 1));
  EXPECT_FALSE(FigureAtLeast({1, 1122, 1000}, 1));
  EXPECT_TRUE(game::generator::OddsRise({2, 100, 10}, {2, 100, 9}));
  EXPECT_FALSE(game::generator::OddsRise({2, 100, 10}, {1, 1000, 10}));
}

TEST(Random, KnownStreamAndEveryValueOfARangeEquallyOften) {
  // SplitMix64's published first outputs from seed 0.
  game::generator::Random r(0);
  EXPECT_EQ(r.Next(), 0xe220a8397b1dcdafull);
  EXPECT_EQ(r.Next(), 0x6e789e6aa1b965f4ull);
  EXPECT_EQ(r.Next(), 0x06c45d188009454full);

  // A span that does not divide 2^64: a plain modulo would favour the low values only slightly,
  // so the check is that every value comes, none outside, each near a third.
  game::generator::Random u(99);
  int count[3] = {};
  for (int i = 0; i < 30000; ++i) {
    const auto v = u.Range(-1, 1);
    ASSERT_GE(v, -1);
    ASSERT_LE(v, 1);
    ++count[v + 1];
  }
  for (const int c : count) EXPECT_NEAR(c, 10000, 500);
  EXPECT_EQ(u.Range(5, 5), 5);
  game::generator::Random wide(3);
  for (int i = 0; i < 1000; ++i) {
    const auto v = wide.Range(INT64_MIN / 2, INT64_MAX / 2);
    ASSERT_GE(v, INT64_MIN / 2);
    ASSERT_LE(v, INT64_MAX / 2);
  }
}

}  // namespace
