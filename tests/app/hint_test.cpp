// The hint: its plan against the solver's from the same state, its rings and message over the
// level with exact changed boxes, and how the frame loop asks for it, shows it and drops it.

#include "app/hint.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../game/game_fixture.h"
#include "app/frame_loop.h"
#include "app/scene.h"
#include "app/startup.h"
#include "game/history.h"
#include "game/level/level.h"
#include "game/model.h"
#include "game/rules.h"
#include "game/solver/solver.h"
#include "game/state.h"
#include "platform/canvas.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "shown_screen.h"
#include "tests/game/crowded_level.h"
#include "tests/game/rest_levels.h"

namespace {

namespace fs = std::filesystem;
using app::Asked;
using game::level::Level;

constexpr std::uint32_t kBlue = 0x0000FF;

Level Shipped(int n) {
  const std::string bytes = game_test::ReadBytes(fs::path(SKERRILAN_SOURCE_DIR) / "res" / "lvl" /
                                                 (std::to_string(n) + ".lvl"));
  game::level::Refusal why;
  auto level = game::level::DecodeLevel(bytes, &why);
  EXPECT_TRUE(level) << "level " << n << ": " << why.Text;
  return level.value_or(Level{});
}

Level Made(std::vector<game::level::Start> starts, std::vector<game::level::End> ends,
           std::vector<game::level::Obstacle> obstacles = {}) {
  Level level;
  level.Starts = std::move(starts);
  level.Ends = std::move(ends);
  level.Obstacles = std::move(obstacles);
  level.Header = game::level::NaturalCounts(level);
  return level;
}

// Where the player's next commit at the pointer position (x, y) leaves each unfinished line, by
// the steering rule itself: the free end moves by its factor times the pointer's motion, and a
// free end within an end's radius stands for that end's centre.
std::vector<Asked::Point> Expected(const game::GameState& from, game::solver::Point at) {
  std::vector<Asked::Point> rings;
  for (std::size_t i = 0; i < from.Lines.size(); ++i) {
    if (!from.Lines[i]) continue;
    const game::TVector& f = *from.Starts[i]->MSFactor;
    const game::TVector& e = *from.Lines[i]->EndPosition;
    const game::TVector free{float(e.X + double(f.X) * double(at.X - from.PointerX)),
                             float(e.Y + double(f.Y) * double(at.Y - from.PointerY))};
    Asked::Point ring{free.X, free.Y};
    for (const auto& end : from.Ends) {
      if (end && std::hypot(double(free.X) - end->Position->X, double(free.Y) - end->Position->Y) <=
                     game::EndRadius) {
        ring = {end->Position->X, end->Position->Y};
        break;
      }
    }
    rings.push_back(ring);
  }
  return rings;
}

struct PlanCase {
  const char* name;
  Level level;
  int played = 0;  // commits of the level's own solution played before asking
  // What the plan must be: rings where the chosen solution's first commit leaves the lines, or
  // this message and no ring.
  const char* message = nullptr;
  game::solver::SolveOptions options = app::kHintBounds;
};
void PrintTo(const PlanCase& c, std::ostream* os) {
  *os << c.name;
}

const std::atomic<bool> kStopped{true};

std::vector<PlanCase> PlanCases() {
  game::solver::SolveOptions tiny = app::kHintBounds;
  tiny.MaxStates = 1;
  game::solver::SolveOptions stopped = app::kHintBounds;
  stopped.Cancel = &kStopped;
  return {
      {"OneLineFinishesOnItsEndsCentre", Made({{100, 100, 1, 1}}, {{300, 300}})},
      {"MirroredLineFinishesOnItsEndsCentre", Made({{300, 300, -1, 1}}, {{200, 350}})},
      {"AWallMakesTheFirstCommitStopShortOfTheEnd", Shipped(2)},
      // Its shortest solution slips through a wall; the hint follows the longer fair one.
      {"FairSolutionOverAShorterUnfairOne", Shipped(3)},
      {"TwoLinesFromHalfway", Shipped(5), 1},
      {"ManyLinesFromHalfway", Shipped(16), 2},
      {"ALineThatNeverMovesHasNoSolution", Made({{100, 100, 0, 0}}, {{300, 300}}), 0,
       app::kNoSolution},
      {"TheSearchsLimitsAreSaidSo", Shipped(4), 0, app::kSearchLimits, tiny},
      {"AStoppedSearchGivesNoStep", Shipped(2), 0, app::kHintStopped, stopped},
      {"EveryLineFinishedLeavesOnlyTheClickThatGoesOn", Shipped(1), 1, app::kNothingLeft},
  };
}

class Plan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(Plan, MatchesTheSolverFromTheSameState) {
  const PlanCase& c = GetParam();
  game::GameState from;
  ASSERT_TRUE(game::solver::InstallLevel(from, c.level));
  if (c.played > 0) {
    const auto start = game::solver::Solve(from, app::kHintBounds);
    ASSERT_TRUE(start.Found) << start.Why;
    ASSERT_GE(int(start.Commits.size()), c.played);
    const std::vector<game::solver::Point> first(start.Commits.begin(),
                                                 start.Commits.begin() + c.played);
    auto frames = game::solver::SolutionFrames(first);
    frames.pop_back();  // the click that would leave the level
    const auto played = game::solver::Replay(from, frames, true);
    ASSERT_EQ(played.Commits, c.played) << played.Problem;
    from = played.State;
  }
  const game::GameState before = from;
  const app::HintPlan plan = app::PlanHint(from, c.options);
  EXPECT_TRUE(from == before) << "planning changed the state it planned from";
  if (c.message) {
    EXPECT_EQ(plan.message, c.message);
    EXPECT_TRUE(plan.rings.empty());
    return;
  }
  const auto both = game::solver::SolveBoth(from, c.options);
  const auto& chosen = both.Fair.Found ? both.Fair : both.Exact;
  ASSERT_TRUE(chosen.Found) << chosen.Why;
  EXPECT_EQ(plan.message, "");
  EXPECT_EQ(plan.rings, Expected(from, chosen.Commits.front()));
}

INSTANTIATE_TEST_SUITE_P(Hint, Plan, ::testing::ValuesIn(PlanCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The shipped level whose shortest solution is unfair: the fair one is longer, so the choice
// between them is what the case above tests.
TEST(PlanChoice, ThirdLevelsFairSolutionIsLongerThanItsShortest) {
  game::GameState from;
  ASSERT_TRUE(game::solver::InstallLevel(from, Shipped(3)));
  const auto both = game::solver::SolveBoth(from, app::kHintBounds);
  ASSERT_TRUE(both.Exact.Found && both.Fair.Found);
  EXPECT_LT(both.Exact.Commits.size(), both.Fair.Commits.size());
}

// The first pointer position in the window, row by row, whose commit puts the unfinished lines'
// free ends where the rings are; what a player following the hint does.
std::optional<game::solver::Point> FollowRings(const game::GameState& from,
                                               const std::vector<Asked::Point>& rings) {
  std::size_t first = 0;
  while (first < from.Lines.size() && !from.Lines[first]) ++first;
  if (first == from.Lines.size() || rings.empty()) return std::nullopt;
  const game::TVector& f = *from.Starts[first]->MSFactor;
  const game::TVector& e = *from.Lines[first]->EndPosition;
  for (int y = 0; y < 640; ++y) {
    for (int x = 0; x < 640; ++x) {
      // Only near the first ring is it worth working out every line's place.
      const double fx = e.X + double(f.X) * double(x - from.PointerX);
      const double fy = e.Y + double(f.Y) * double(y - from.PointerY);
      if (std::abs(fx - rings[0].X) > game::EndRadius + 1 ||
          std::abs(fy - rings[0].Y) > game::EndRadius + 1) {
        continue;
      }
      if (Expected(from, {x, y}) == rings) return game::solver::Point{x, y};
    }
  }
  return std::nullopt;
}

bool AnyLineLeft(const game::GameState& state) {
  for (const auto& line : state.Lines) {
    if (line) return true;
  }
  return false;
}

// From the middle of a level, committing wherever each hint's rings say finishes in the commits
// left of its fair par, from every commit point along its fair solution. Each hint plans from the
// state the loop hands it, the undo history's last commit.
TEST(HintFromTheMiddle, FinishesInTheCommitsLeftOfThePar) {
  const Level level = game_test::RestLevel(game_test::kThreeLinesFairColumn);
  game::solver::SolveOptions fair = app::kHintBounds;
  fair.Fair = true;
  const auto whole = game::solver::Solve(level, fair);
  ASSERT_TRUE(whole.Found) << whole.Why;
  const int par = static_cast<int>(whole.Commits.size());
  for (int made = 1; made < par; ++made) {
    SCOPED_TRACE("after " + std::to_string(made) + " commits");
    game::GameState at = game_test::AfterCommits(level, whole.Commits, made);
    game::History history;
    history.Start(at);
    int commits = 0;
    while (AnyLineLeft(at) && commits <= par) {
      const app::HintPlan plan = app::PlanHint(history.PlanFrom());
      ASSERT_EQ(plan.message, "");
      const auto pointer = FollowRings(at, plan.rings);
      ASSERT_TRUE(pointer) << "no pointer position puts the lines on the rings";
      using Kind = game::solver::Frame::Kind;
      const auto played = game::solver::Replay(
          at, {{.What = Kind::kMove, .X = pointer->X, .Y = pointer->Y}, {.What = Kind::kClick}},
          true);
      ASSERT_EQ(played.Commits, 1) << played.Problem;
      at = played.State;
      history.Committed(at);
      ++commits;
    }
    EXPECT_EQ(commits, par - made);
    const auto left =
        game::solver::Replay(at, {{.What = game::solver::Frame::Kind::kClick}}, false);
    EXPECT_TRUE(left.Completed) << left.Problem;
  }
}

int CountBlue(const std::vector<std::uint32_t>& pixels) {
  int n = 0;
  for (const std::uint32_t p : pixels) n += (p & 0xFFFFFF) == kBlue;
  return n;
}

int CountBlue(const platform::Canvas& canvas) {
  return CountBlue(std::vector<std::uint32_t>(
      canvas.Pixels(), canvas.Pixels() + platform::Canvas::kWidth * platform::Canvas::kHeight));
}

// The ring's pixels: radius 6, 2 wide, so blue at 6 from its centre, never at its centre or 9
// away; the colour the level left is set again after it.
TEST(HintDrawing, RingIsPureBlueAroundItsCentreAndLeavesTheColourAsItWas) {
  game::GameState state;
  ASSERT_TRUE(game::solver::InstallLevel(state, Made({{100, 100, 1, 1}}, {{300, 300}})));
  platform::Canvas canvas;
  app::SetUpCanvas(canvas);
  canvas.Cls();
  app::DrawGame(canvas, state, nullptr);
  const std::uint32_t left = canvas.Color();
  EXPECT_EQ(CountBlue(canvas), 0);
  app::DrawGame(canvas, state, nullptr, Asked{{{400.5f, 200.5f}}, ""});
  EXPECT_EQ(canvas.Color(), left);
  for (const auto& [dx, dy] : std::vector<std::pair<int, int>>{{6, 0}, {-6, 0}, {0, 6}, {0, -6}}) {
    EXPECT_EQ(canvas.Pixel(400 + dx, 200 + dy) & 0xFFFFFF, kBlue) << dx << ", " << dy;
  }
  for (const auto& [dx, dy] : std::vector<std::pair<int, int>>{{0, 0}, {3, 0}, {9, 0}, {0, -9}}) {
    EXPECT_NE(canvas.Pixel(400 + dx, 200 + dy) & 0xFFFFFF, kBlue) << dx << ", " << dy;
  }
  int in_box = 0;
  for (int y = 190; y < 211; ++y) {
    for (int x = 390; x < 411; ++x) in_box += (canvas.Pixel(x, y) & 0xFFFFFF) == kBlue;
  }
  EXPECT_GT(in_box, 0);
  EXPECT_EQ(CountBlue(canvas), in_box) << "blue outside the ring's box";
}

// Through asking, moving, changing and hiding rings and messages (off the canvas too), the screen
// fed only the changed boxes shows exactly what drawing the whole frame shows.
TEST(HintDrawing, ChangedBoxesStayExactAsRingsAndMessagesComeAndGo) {
  game::GameState state;
  ASSERT_TRUE(game::solver::InstallLevel(
      state,
      Made({{100, 100, 1, 1}, {300, 300, -1, 1}}, {{300, 300}, {200, 350}}, {{20, 500, 30, 30}})));
  const std::vector<Asked> sequence = {
      {},
      {{{300, 300}, {200, 350}}, ""},
      {{{300, 300}, {210.5f, 350}}, ""},
      {{{-3, 2}, {1e30f, -1e30f}, {std::nanf(""), 5}}, ""},
      {{}, app::kNoSolution},
      {{}, app::kSearchLimits},
      {{{639, 639}}, app::kNothingLeft},
      {},
  };
  platform::Canvas canvas, full;
  app::SetUpCanvas(canvas);
  app::SetUpCanvas(full);
  app::Scene scene;
  app_test::Recorder screen, full_screen;
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    scene.Render(canvas, screen, state, nullptr, sequence[i]);
    full.Cls();
    app::DrawGame(full, state, nullptr, sequence[i]);
    full_screen.PresentAll(full);
    if (i == 0) continue;  // the first frame is drawn over the canvas as it came
    EXPECT_EQ(screen.Picture(), full_screen.Picture());
    EXPECT_EQ(CountBlue(screen.Picture()) > 0,
              !sequence[i].message.empty() ||
                  (!sequence[i].rings.empty() && sequence[i].rings[0].X > -8 &&
                   sequence[i].rings[0].X < 648));
  }
}

// A planner the test answers by hand, to put plans in any order against the questions.
class HandPlanner final : public app::HintPlanner {
 public:
  void Ask(std::uint64_t ticket, const game::GameState& from) override {
    asked.emplace_back(ticket, from.Level);
  }
  std::optional<std::pair<std::uint64_t, app::HintPlan>> Take() override {
    auto made = std::move(ready);
    ready.reset();
    return made;
  }
  void Cancel() override { ++cancels; }
  std::vector<std::pair<std::uint64_t, int>> asked;
  std::optional<std::pair<std::uint64_t, app::HintPlan>> ready;
  int cancels = 0;
};

struct HintOp {
  enum Kind {
    kToggle,
    kClear,
    kNewLevel,
    kAnswerLast,
    kAnswerOld,
    kShown,
    kThinking,
    kUsed,
    kCancels
  };
  Kind kind;
  int n = 0;
};

struct HintCase {
  const char* name;
  std::vector<HintOp> ops;
};
void PrintTo(const HintCase& c, std::ostream* os) {
  *os << c.name;
}

const HintCase kHintCases[] = {
    {"AskedThenAnsweredShowsAndCountsAsUsed",
     {{HintOp::kUsed, 0},
      {HintOp::kToggle},
      {HintOp::kThinking, 1},
      {HintOp::kShown, 0},
      {HintOp::kAnswerLast},
      {HintOp::kThinking, 0},
      {HintOp::kShown, 1},
      {HintOp::kUsed, 1}}},
    {"TheKeyAgainHidesItAndAThirdTimeAsksAgain",
     {{HintOp::kToggle},
      {HintOp::kAnswerLast},
      {HintOp::kToggle},
      {HintOp::kShown, 0},
      {HintOp::kUsed, 1},
      {HintOp::kToggle},
      {HintOp::kThinking, 1},
      {HintOp::kAnswerLast},
      {HintOp::kShown, 1}}},
    {"ThePlanOfAQuestionDroppedIsNeverShown",
     {{HintOp::kToggle},
      {HintOp::kClear},
      {HintOp::kCancels, 1},
      {HintOp::kAnswerLast},
      {HintOp::kShown, 0},
      {HintOp::kUsed, 0},
      {HintOp::kToggle},
      {HintOp::kAnswerOld},
      {HintOp::kShown, 0},
      {HintOp::kThinking, 1},
      {HintOp::kAnswerLast},
      {HintOp::kShown, 1}}},
    {"HiddenWhileThinkingDropsThePlan",
     {{HintOp::kToggle},
      {HintOp::kToggle},
      {HintOp::kThinking, 0},
      {HintOp::kCancels, 1},
      {HintOp::kAnswerLast},
      {HintOp::kShown, 0},
      {HintOp::kUsed, 0}}},
    {"ClearedOrRestartedKeepsTheCountAndAnotherLevelStartsIt",
     {{HintOp::kNewLevel, 7},
      {HintOp::kToggle},
      {HintOp::kAnswerLast},
      {HintOp::kClear},
      {HintOp::kCancels, 0},  // nothing was being planned
      {HintOp::kShown, 0},
      {HintOp::kUsed, 1},
      {HintOp::kNewLevel, 7},
      {HintOp::kUsed, 1},
      {HintOp::kNewLevel, 8},
      {HintOp::kUsed, 0}}},
};

class HintSequence : public ::testing::TestWithParam<HintCase> {};

TEST_P(HintSequence, Runs) {
  HandPlanner planner;
  app::Hint hint(&planner);
  game::GameState from;
  from.Level = 7;
  const app::HintPlan plan{{{10, 20}}, ""};
  int step = 0;
  for (const HintOp& op : GetParam().ops) {
    SCOPED_TRACE("op " + std::to_string(step++));
    switch (op.kind) {
      case HintOp::kToggle:
        hint.Toggle(from);
        break;
      case HintOp::kClear:
        hint.Clear();
        break;
      case HintOp::kNewLevel:
        hint.NewLevel(op.n);
        break;
      case HintOp::kAnswerLast:
      case HintOp::kAnswerOld:
        ASSERT_FALSE(planner.asked.empty());
        EXPECT_EQ(planner.asked.back().second, 7);
        planner.ready.emplace(planner.asked.back().first - (op.kind == HintOp::kAnswerOld), plan);
        hint.Poll();
        break;
      case HintOp::kShown:
        EXPECT_EQ(hint.Shown().rings.size(), std::size_t(op.n));
        break;
      case HintOp::kThinking:
        EXPECT_EQ(hint.Thinking(), op.n != 0);
        break;
      case HintOp::kUsed:
        EXPECT_EQ(hint.Used(), op.n != 0);
        break;
      case HintOp::kCancels:
        EXPECT_EQ(planner.cancels, op.n);
        break;
    }
  }
}

// A hint that goes while its plan is still coming (the game ends, the page's run ends) stops
// that planning; one that waits for nothing asks nothing.
TEST(HintEnd, StopsThePlanStillComing) {
  HandPlanner planner;
  game::GameState from;
  {
    app::Hint answered(&planner);
    answered.Toggle(from);
    planner.ready.emplace(planner.asked.back().first, app::HintPlan{{{10, 20}}, ""});
    answered.Poll();
  }
  EXPECT_EQ(planner.cancels, 0);
  { app::Hint(&planner).Toggle(from); }
  EXPECT_EQ(planner.cancels, 1);
}

// The planning thread stops a plan of no use: a question asked while a long one is planned, or
// after Cancel, gets its own plan, as planned alone, and the one before gives none. Its
// destructor stops the plan under way too; should the solver not read the flag, the test's own
// time limit ends it.
TEST(ThreadPlanner, StopsAPlanOfNoUseAndPlansTheNext) {
  game::level::Error e;
  const auto crowded = game::level::ParseLevelText(game_test::CrowdedLevelText(200), "c", &e);
  ASSERT_TRUE(crowded) << e.Message;
  game::GameState long_one, short_one;
  ASSERT_TRUE(game::solver::InstallLevel(long_one, *crowded));
  ASSERT_TRUE(game::solver::InstallLevel(short_one, Made({{100, 100, 1, 1}}, {{300, 300}})));
  const app::HintPlan alone = app::PlanHint(short_one);
  ASSERT_FALSE(alone.rings.empty());
  const auto next_plan = [](app::ThreadHintPlanner& planner) {
    for (;;) {
      if (auto made = planner.Take()) return *made;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  for (const bool cancel_first : {false, true}) {
    SCOPED_TRACE(cancel_first ? "cancelled, then asked" : "asked again");
    app::ThreadHintPlanner planner;
    planner.Ask(1, long_one);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (cancel_first) planner.Cancel();
    planner.Ask(2, short_one);
    const auto made = next_plan(planner);
    EXPECT_EQ(made.first, 2u);
    EXPECT_EQ(made.second, alone);
    planner.Ask(3, long_one);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

INSTANTIATE_TEST_SUITE_P(Hint, HintSequence, ::testing::ValuesIn(kHintCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The real loop with its own planning thread: no blue before the key; the key's rings stand on
// the next commit point; each way the state moves on takes them away.
// Two lines: A from (100, 100), B from (300, 300), both following the pointer; ends at (150, 100)
// and (500, 500); a wall far from both.
const std::vector<std::int32_t> kTwoLines = {2,   2, 1, 0,   0,   0,   100, 100, 1,   1,  300,
                                             300, 1, 1, 150, 100, 500, 500, 20,  500, 30, 30};

class HintInLoop : public game_test::GameDir, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(GameDir::SetUp());
    WriteLevel(1, kTwoLines);
    WriteLevel(2, kTwoLines);
    ASSERT_EQ(app::StartGame(run, canvas, &input, "no-such-image.png"), app::kExitOk);
  }
  void Frame(platform::ScriptStep step = {}) {
    input.Queue(step);
    ASSERT_TRUE(loop.Step());
  }
  void Key(int code) {
    input.HitKey(code & 0xFF, code & ~0xFF);
    Frame();
  }
  // Frames until the plan is on show; the search runs on its own thread meanwhile.
  bool WaitShown() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (loop.Shown().rings.empty() && loop.Shown().message.empty()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      Frame();
    }
    return true;
  }

  platform::Canvas canvas;
  platform::NullScreen screen;
  app::GameLoop loop{run, input, screen, canvas};
};

TEST_P(HintInLoop, ShownOnTheNextCommitPointUntilTheStateMovesOn) {
  const std::string how = GetParam();
  for (int i = 0; i < 5; ++i) Frame({7 * i, -3 * i, i == 2});
  Frame({-10, 25});
  EXPECT_EQ(CountBlue(canvas), 0) << "blue before the key";
  EXPECT_FALSE(loop.HintUsed());
  const game::GameState current = loop.History().Current();
  Key(app::kKeyHint);
  ASSERT_TRUE(WaitShown());
  const auto both = game::solver::SolveBoth(current, app::kHintBounds);
  const auto& chosen = both.Fair.Found ? both.Fair : both.Exact;
  ASSERT_TRUE(chosen.Found);
  const auto want = Expected(current, chosen.Commits.front());
  EXPECT_EQ(loop.Shown().rings, want);
  ASSERT_FALSE(want.empty());
  int near = 0;
  for (int y = int(want[0].Y) - 8; y <= int(want[0].Y) + 8; ++y) {
    for (int x = int(want[0].X) - 8; x <= int(want[0].X) + 8; ++x) {
      if (x >= 0 && y >= 0 && x < 640 && y < 640) near += (canvas.Pixel(x, y) & 0xFFFFFF) == kBlue;
    }
  }
  EXPECT_GT(near, 20) << "no ring on the next commit point";
  EXPECT_TRUE(loop.HintUsed());
  // Moving the free ends is no commit: the hint stays.
  Frame({13, 4});
  EXPECT_EQ(loop.Shown().rings, want);

  if (how == "key") {
    Key(app::kKeyHint);
  } else if (how == "commit") {
    Frame({1, 1, 1});
    ASSERT_EQ(loop.History().Commits(), 2);
  } else if (how == "undo") {
    Key(platform::kCtrl + 'Z');
  } else if (how == "redo") {
    Key(platform::kCtrl + 'Z');
    Key(app::kKeyHint);
    ASSERT_TRUE(WaitShown());
    Key(platform::kCtrl + 'Y');
  } else if (how == "restart") {
    Key(app::kKeyRestart);
  } else if (how == "level") {
    // A's end is at (150, 100) and B's at (500, 500); both follow the pointer, so A is steered
    // onto its end and committed, then B onto its own.
    Frame({150 - int(state.Lines[0]->EndPosition->X), 100 - int(state.Lines[0]->EndPosition->Y)});
    Frame({0, 0, 1});
    Frame({500 - int(state.Lines[1]->EndPosition->X), 500 - int(state.Lines[1]->EndPosition->Y)});
    Frame({0, 0, 1});
    Frame({0, 0, 1});
    ASSERT_EQ(state.Level, 2);
  }
  EXPECT_TRUE(loop.Shown().rings.empty());
  EXPECT_EQ(loop.Shown().message, "");
  Frame();
  EXPECT_EQ(CountBlue(canvas), 0) << "blue left after " << how;
  EXPECT_EQ(loop.HintUsed(), how != "level");
}

INSTANTIATE_TEST_SUITE_P(Hint, HintInLoop,
                         ::testing::Values("key", "commit", "undo", "redo", "restart", "level"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
