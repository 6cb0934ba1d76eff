// F1's page: the factors in words, the shipped levels' names and pars, and the page over a paused
// game that leaves the picture exactly as it was once hidden.

#include "app/help.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "../game/game_fixture.h"
#include "app/frame_loop.h"
#include "app/scene.h"
#include "app/startup.h"
#include "game/daily.h"
#include "game/state.h"
#include "game/storage.h"
#include "platform/canvas.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "tests/game/shipped_levels.h"

namespace {

TEST(FactorWords, OneRulePerAxisAndBothAxesAlikeSaidOnce) {
  const struct {
    float fx, fy;
    const char* words;
  } cases[] = {
      {1, 1, "follows the pointer"},
      {0, 0, "never moves"},
      {-1, -1, "mirrors the pointer"},
      {2, 2, "goes 2 times as far"},
      {-3, -3, "goes 3 times as far the other way"},
      {1, 0, "across: follows; up and down: stays"},
      {0, 1, "across: stays; up and down: follows"},
      {-1, 1, "across: mirrors; up and down: follows"},
      {0, -2, "across: stays; up and down: 2 times as far the other way"},
      {3, 1, "across: 3 times as far; up and down: follows"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app::FactorWords(c.fx, c.fy), c.words) << c.fx << ", " << c.fy;
  }
}

TEST(ShippedLevelFacts, NameAndParsOnlyForTheLevelAsShipped) {
  const std::string five = game_test::ShippedLevel(5);
  const app::LevelFacts facts = app::ShippedLevelFacts(5, five);
  EXPECT_FALSE(facts.Name.empty());
  EXPECT_EQ(facts.Par, 3);
  EXPECT_EQ(app::ShippedLevelFacts(3, game_test::ShippedLevel(3)).FairPar, 3);
  EXPECT_TRUE(app::ShippedLevelFacts(5, five + "x").Name.empty()) << "a changed level file";
  EXPECT_TRUE(app::ShippedLevelFacts(6, five).Name.empty());
  EXPECT_TRUE(app::ShippedLevelFacts(999, five).Name.empty());
}

// The screen's picture, whole, as it is after each present.
class Shown final : public platform::Screen {
 public:
  void Present(const platform::Canvas& canvas, std::span<const platform::Rect>) override {
    pixels.assign(canvas.Pixels(),
                  canvas.Pixels() + platform::Canvas::kWidth * platform::Canvas::kHeight);
    ++presents;
  }
  std::vector<std::uint32_t> pixels;
  int presents = 0;
};

class HelpPage : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two lines: one follows, one only slides across; an end for each.
    const std::string level = game_test::LittleEndian(
        {2, 2, 0, 0, 0, 0, 100, 300, 1, 1, 300, 500, 1, 0, 400, 300, 500, 500});
    for (game::MemoryStorage* s : {&storage, &twin_storage}) s->PutLevel(1, level);
    Start(run, input, canvas, storage);
    Start(twin, twin_input, twin_canvas, twin_storage);
  }
  static void Start(game::Game& g, platform::ScriptedInput& in, platform::Canvas& c,
                    game::MemoryStorage& s) {
    g.Context.StorageSource = &s;
    in.KeepCalls(false);
    ASSERT_EQ(app::StartGame(g, c, &in, "no-such-image.png"), app::kExitOk);
  }
  bool Frame(platform::ScriptStep step = {}) {
    input.Queue(step);
    return loop.Step();
  }
  void TwinFrame(platform::ScriptStep step = {}) {
    twin_input.Queue(step);
    ASSERT_TRUE(twin_loop.Step());
  }

  game::MemoryStorage storage, twin_storage;
  platform::ScriptedInput input, twin_input;
  game::Game run, twin;
  platform::Canvas canvas, twin_canvas;
  Shown screen, twin_screen;
  app::GameLoop loop{run, input, screen, canvas};
  app::GameLoop twin_loop{twin, twin_input, twin_screen, twin_canvas};
};

TEST_F(HelpPage, PausesPlayAndOnceHiddenThePictureIsThePlayersOwn) {
  // The first frame is drawn over the canvas as it came, the second over white.
  for (const platform::ScriptStep step : {platform::ScriptStep{}, platform::ScriptStep{30, 0}}) {
    ASSERT_TRUE(Frame(step));
    TwinFrame(step);
  }
  ASSERT_EQ(screen.pixels, twin_screen.pixels);

  input.HitKey(platform::kKeyF1);
  ASSERT_TRUE(Frame());
  EXPECT_NE(screen.pixels, twin_screen.pixels) << "no page shown";
  // Orange marks on the starts, none of the hint's blue.
  const auto at = [&](int x, int y) { return screen.pixels[y * platform::Canvas::kWidth + x]; };
  EXPECT_EQ(at(100, 300), platform::Canvas::Rgb(255, 140, 0)) << "the first line's start";
  EXPECT_EQ(std::count(screen.pixels.begin(), screen.pixels.end(), 0x0000FFu), 0);

  // Motion, a click and the game's keys while it is shown are thrown away.
  const game::GameState paused = run.State;
  input.HitKey('Z', platform::kCtrl);
  input.HitKey('R');
  ASSERT_TRUE(Frame({50, 50, 1}));
  EXPECT_TRUE(run.State.DoneLines->empty());
  EXPECT_EQ(run.State.Lines[0]->EndPosition->X, paused.Lines[0]->EndPosition->X);
  EXPECT_EQ(run.State.Lines[0]->EndPosition->Y, paused.Lines[0]->EndPosition->Y);

  input.HitKey(platform::kKeyF1);
  ASSERT_TRUE(Frame());
  TwinFrame();
  EXPECT_EQ(screen.pixels, twin_screen.pixels) << "the page left something behind";
  ASSERT_TRUE(Frame({10, 0}));
  TwinFrame({10, 0});
  EXPECT_EQ(screen.pixels, twin_screen.pixels);

  // Escape still ends the game while the page is up.
  input.HitKey(platform::kKeyF1);
  ASSERT_TRUE(Frame());
  input.HitEscape();
  EXPECT_FALSE(Frame());
}

TEST_F(HelpPage, SaysTheLevelTheCountsAndEachLinesRule) {
  const app::HelpPage page =
      app::MakeHelpPage(run.State, "Level 1", {"Two", 2, 3}, 1, {4, game::Records::kNone}, true);
  const std::vector<std::string> want = {
      "Level 1",
      "Clicks 1   Par 2 (fair par 3)   Best 4   hints used",
      "Steer every line's free end onto a ring; click to set a point.",
      "Red: the line crosses a wall, and clicks do nothing.",
      "Line 1: follows the pointer",
      "Line 2: across: follows; up and down: stays",
      "2 rings, 0 reached",
      "Ctrl+Z/Backspace undo  Ctrl+Y redo  R restart  H hint",
      "PgUp/PgDn level  F1 help  Esc quit",
  };
  EXPECT_EQ(page.Lines, want);
  ASSERT_EQ(page.Starts.size(), 2u);
  EXPECT_EQ(page.Starts[1].X, 300);
  EXPECT_EQ(page.Starts[1].Text, "2");
}

// F1 on the closing word: no level and no rules, only what acts there, drawn over the word;
// Page Up is thrown away while it is shown and acts once it is hidden, and the word's picture
// is then exactly what it was.
TEST(ClosingHelpPage, NamesOnlyTheKeysThatActThereAndLeavesTheWordAsItWas) {
  const struct {
    const char* name;
    bool level_there;  // without one the levels are missing and Page Up does nothing
  } cases[] = {{"after the last level", true}, {"without levels", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    game::MemoryStorage storage;
    if (c.level_there) {
      storage.PutLevel(1, game_test::LittleEndian({1, 1, 0, 0, 0, 0, 100, 100, 1, 1, 100, 300}));
    }
    storage.SaveProgress(2);
    game::Game run;
    platform::ScriptedInput input;
    platform::Canvas canvas;
    Shown screen;
    run.Context.StorageSource = &storage;
    input.KeepCalls(false);
    ASSERT_EQ(app::StartGame(run, canvas, &input, "no-such-image.png"), app::kExitOk);
    app::GameLoop loop{run, input, screen, canvas};
    auto frame = [&] {
      input.Queue({});
      return loop.Step();
    };
    ASSERT_EQ(run.State.Finished, 1);
    ASSERT_TRUE(frame());
    ASSERT_TRUE(frame());
    const std::vector<std::uint32_t> word = screen.pixels;

    input.HitKey(platform::kKeyF1);
    ASSERT_TRUE(frame());
    platform::Canvas want;
    app::SetUpCanvas(want);
    want.Cls();
    // The word takes the colour set last, as the loop's canvas has it.
    const std::uint32_t colour = canvas.Color();
    want.SetColor(int(colour >> 16 & 0xFF), int(colour >> 8 & 0xFF), int(colour & 0xFF));
    app::DrawGame(want, run.State, nullptr);
    app::DrawHelpPage(want, app::MakeClosingHelpPage(false, c.level_there));
    EXPECT_TRUE(std::equal(screen.pixels.begin(), screen.pixels.end(), want.Pixels()))
        << "not the closing page over the word";

    input.HitKey(platform::kKeyPageUp);
    ASSERT_TRUE(frame());
    EXPECT_EQ(run.State.Finished, 1) << "Page Up acted under the page";
    input.HitKey(platform::kKeyF1);
    ASSERT_TRUE(frame());
    EXPECT_EQ(screen.pixels, word) << "the page left something behind";

    input.HitKey(platform::kKeyPageUp);
    ASSERT_TRUE(frame());
    EXPECT_EQ(run.State.Finished, c.level_there ? 0 : 1);
    input.HitEscape();
    EXPECT_FALSE(frame());
  }
}

// Page Up is named only where it has a level to go back to; F1 and Escape always act.
TEST(ClosingHelpPage, NamesPageUpOnlyWhereThereIsALevelToGoBackTo) {
  for (const bool shared : {false, true}) {
    for (const bool back : {false, true}) {
      std::string all;
      for (const std::string& line : app::MakeClosingHelpPage(shared, back).Lines) all += line;
      EXPECT_EQ(all.find("PgUp") != std::string::npos, back) << shared << back;
      EXPECT_NE(all.find("F1 close"), std::string::npos);
      EXPECT_NE(all.find("Esc quit"), std::string::npos);
    }
  }
}

// A level played alone says what its storage calls it, with the par it knows and the best kept
// for it: the daily level's page is the one made from its title, pars and the date's best.
TEST(HelpPageAlone, NamesTheDailyLevelWithItsParAndTheDatesBest) {
  const std::string level = game_test::LittleEndian({1, 1, 0, 0, 0, 0, 100, 300, 1, 1, 400, 300});
  game::MemoryStorage keeper;
  game::DailyBests bests;
  bests.Keep(20261217, {4, game::Records::kNone});
  keeper.SaveDailyBests(game::EncodeDailyBests(bests));
  game::DailyStorage daily(level, {2026, 12, 17}, {"Today's level (2026-12-17)", 3, 5}, keeper);
  game::Game run;
  run.Context.StorageSource = &daily;
  platform::ScriptedInput input;
  input.KeepCalls(false);
  platform::Canvas canvas;
  ASSERT_EQ(app::StartGame(run, canvas, &input, "no-such-image.png"), app::kExitOk);
  Shown screen;
  app::GameLoop loop(run, input, screen, canvas);
  ASSERT_TRUE(loop.Step());
  input.HitKey(platform::kKeyF1);
  ASSERT_TRUE(loop.Step());

  platform::Canvas want;
  app::SetUpCanvas(want);
  want.Cls();
  app::DrawGame(want, run.State, run.Context.EndImage.get(), {});
  app::DrawHelpPage(want, app::MakeHelpPage(run.State, "Today's level (2026-12-17)", {"", 3, 5}, 0,
                                            {4, game::Records::kNone}, false));
  ASSERT_EQ(screen.pixels.size(),
            std::size_t{platform::Canvas::kWidth * platform::Canvas::kHeight});
  EXPECT_TRUE(std::equal(screen.pixels.begin(), screen.pixels.end(), want.Pixels()));
  EXPECT_EQ(app::MakeHelpPage(run.State, "Today's level (2026-12-17)", {"", 3, 5}, 0,
                              {4, game::Records::kNone}, false)
                .Lines[1],
            "Clicks 0   Par 3 (fair par 5)   Best 4");
}

}  // namespace
