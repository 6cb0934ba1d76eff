// The real game in a real window: a player's view through xdotool, screenshots and the progress
// file.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "app/daily_making.h"
#include "game/daily.h"
#include "game/daily_level.h"
#include "game/level/level.h"
#include "game/level/level_code.h"
#include "game/records.h"
#include "game/solver/solver.h"
#include "harness.h"
#include "platform/canvas.h"
#include "tests/backends/posix/reachable_temp.h"
#include "tests/game/crowded_level.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kGrey{64, 64, 64};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};

// Counts pixels of a colour in a box of the screenshot.
int CountIn(const std::vector<std::uint32_t>& shot, int w, int x0, int y0, int x1, int y1,
            Rgb colour) {
  int n = 0;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) n += ToRgb(shot[y * w + x]) == colour;
  }
  return n;
}

class GameTest : public ::testing::Test {
 protected:
  // Starts the game and waits for its first frames: the first one is drawn over black, every
  // later one over white, so a white corner means the level has loaded and play has begun.
  std::unique_ptr<Game> Start(fs::path cwd = "/", const std::vector<std::string>& args = {}) {
    auto game = std::make_unique<Game>(install_, cwd, Where{}, args);
    EXPECT_TRUE(game->HasWindow()) << game->StderrText();
    if (game->HasWindow()) {
      EXPECT_TRUE(game->WaitForPixel(0, 0, kWhite));
    }
    return game;
  }

  // Green pixels around an end marker.
  int GreenAround(const Game& game, int x, int y) const {
    return CountIn(game.Screenshot(), game.Width(), x - 12, y - 12, x + 12, y + 12, kGreen);
  }

  bool WaitGreenAround(const Game& game, int x, int y) const {
    return game.WaitFor([&](const auto& shot) {
      return CountIn(shot, game.Width(), x - 12, y - 12, x + 12, y + 12, kGreen) > 0;
    });
  }

  // Steers a one-line level's line onto its end at (x, y), commits, and clicks once more.
  void FinishAndAdvance(Game& game, int x, int y) const {
    game.MoveTo(x, y);
    game.Click();
    ASSERT_TRUE(WaitGreenAround(game, x, y));
    game.Click();
  }

  // Levels 1 to count in a row: level n's start at (100 n, 100), its end 200 px below it, so a
  // grey ring at (100 n, 300) says which level is in play.
  void WriteLevelsInARow(int count) {
    for (int n = 1; n <= count; ++n)
      install_.WriteLevel(n, Level({{100 * n, 100, 1, 1}}, {{100 * n, 300}}, {}));
  }
  static bool InPlay(const Game& game, int n, int count) {
    return game.WaitFor([&](const auto& shot) {
      for (int m = 1; m <= count; ++m) {
        const int grey = CountIn(shot, game.Width(), 100 * m - 12, 288, 100 * m + 12, 312, kGrey);
        if ((grey > 0) != (m == n)) return false;
      }
      return true;
    });
  }

  // The closing word's 48 x 16 box at (296, 312) shows grey.
  static bool WaitClosingWord(const Game& game) {
    return game.WaitFor([&](const auto& shot) {
      return CountIn(shot, game.Width(), 296, 312, 343, 327, kGrey) > 0;
    });
  }

  Install install_;
};

TEST_F(GameTest, WindowHasItsClientSizeAndCaption) {
  install_.WriteLevel(1, Level({{100, 100, 1, 1}}, {{300, 300}}, {}));
  auto game = Start();
  ASSERT_TRUE(game->HasWindow());
  EXPECT_EQ(game->Width(), 640);
  EXPECT_EQ(game->Height(), 640);
  EXPECT_EQ(game->Caption(), "Skerrilan");
}

TEST_F(GameTest, LineSteeredToItsEndFinishesAndTheNextClickAdvances) {
  install_.WriteLevel(1, Level({{100, 100, 1, 1}}, {{300, 300}}, {}));
  install_.WriteLevel(2, Level({{500, 100, 1, 1}}, {{500, 500}}, {}));
  auto game = Start();
  ASSERT_TRUE(game->HasWindow());
  EXPECT_EQ(GreenAround(*game, 300, 300), 0);
  game->MoveTo(300, 300);
  ASSERT_TRUE(game->WaitForPixel(200, 200, kGrey)) << "the active segment follows the pointer";
  game->Click();
  ASSERT_TRUE(WaitGreenAround(*game, 300, 300)) << "the reached end turns green";
  EXPECT_FALSE(ReadProgress(install_.Dir())) << "finishing the last line does not advance yet";

  game->Click();
  ASSERT_TRUE(game->WaitForPixel(200, 200, kWhite)) << "level 2 replaces level 1";
  EXPECT_EQ(ReadProgress(install_.Dir()), 2);
  EXPECT_EQ(GreenAround(*game, 500, 500), 0);
}

// Each undo key takes back the finishing commit (the end shows grey again) and each redo key makes
// it again; after an undone finish the next click is an ordinary commit, not the one that leaves.
TEST_F(GameTest, UndoAndRedoByEachKeyTakeBackAndMakeAgainTheFinish) {
  install_.WriteLevel(1, Level({{100, 100, 1, 1}}, {{300, 300}}, {}));
  install_.WriteLevel(2, Level({{500, 100, 1, 1}}, {{500, 500}}, {}));
  auto game = Start();
  ASSERT_TRUE(game->HasWindow());
  game->MoveTo(300, 300);
  ASSERT_TRUE(game->WaitForPixel(200, 200, kGrey));
  game->Click();
  ASSERT_TRUE(WaitGreenAround(*game, 300, 300));
  auto wait_grey_end = [&] {
    return game->WaitFor([&](const auto& shot) {
      return CountIn(shot, game->Width(), 288, 288, 312, 312, kGreen) == 0 &&
             CountIn(shot, game->Width(), 288, 288, 312, 312, kGrey) > 0;
    });
  };
  const std::pair<const char*, const char*> keys[] = {{"ctrl+z", "ctrl+y"},
                                                      {"BackSpace", "ctrl+shift+z"}};
  for (const auto& [undo, redo] : keys) {
    SCOPED_TRACE(std::string(undo) + " then " + redo);
    game->Key(undo);
    ASSERT_TRUE(wait_grey_end()) << "the finish was not taken back";
    game->Key(redo);
    ASSERT_TRUE(WaitGreenAround(*game, 300, 300)) << "the finish was not made again";
  }
  game->Key("ctrl+z");
  ASSERT_TRUE(wait_grey_end());
  game->Click();
  game->MoveTo(300, 300);
  ASSERT_TRUE(game->WaitForPixel(200, 200, kGrey)) << "level 1 is still in play";
  game->Key("Escape");
  EXPECT_EQ(game->WaitExit(), 0);
  EXPECT_EQ(ReadProgress(install_.Dir()), 1) << "undo left the level";
}

// F1 puts the rules over the picture, marking each start, and takes them away again: the
// picture is then exactly what it was.
TEST_F(GameTest, HelpPageComesAndGoesLeavingThePictureAsItWas) {
  install_.WriteLevel(1, Level({{100, 300, 1, 1}, {300, 500, 1, 0}}, {{400, 300}, {500, 500}}, {}));
  auto game = Start();
  ASSERT_TRUE(game->HasWindow());
  game->MoveTo(130, 300);
  ASSERT_TRUE(game->WaitForPixel(120, 299, kGrey));
  const auto before = game->Screenshot();
  constexpr Rgb kOrange{255, 140, 0};
  game->Key("F1");
  ASSERT_TRUE(game->WaitForPixel(100, 300, kOrange)) << "no mark on the first start";
  game->Key("F1");
  EXPECT_TRUE(game->WaitFor([&](const auto& shot) { return shot == before; }))
      << "the page left something behind";
}

// H rings the next commit point in blue: on a one-line level, the end the one commit reaches. No
// blue before it; H again, and a commit, take it away.
TEST_F(GameTest, HintRingsTheNextCommitPointInBlueUntilHAgainOrACommit) {
  install_.WriteLevel(1, Level({{100, 100, 1, 1}}, {{300, 300}}, {}));
  auto game = Start();
  ASSERT_TRUE(game->HasWindow());
  const int w = game->Width(), h = game->Height();
  auto blue = [&](const std::vector<std::uint32_t>& shot) {
    return CountIn(shot, w, 0, 0, w - 1, h - 1, kBlue);
  };
  auto ringed = [&](const std::vector<std::uint32_t>& shot) {
    const int near = CountIn(shot, w, 292, 292, 308, 308, kBlue);
    return near > 20 && near == blue(shot);
  };
  game->MoveTo(200, 150);
  ASSERT_TRUE(game->WaitForPixel(150, 125, kGrey));
  EXPECT_EQ(blue(game->Screenshot()), 0) << "blue before H";
  game->Key("h");
  ASSERT_TRUE(game->WaitFor(ringed)) << "no ring on the end only";
  game->Key("h");
  ASSERT_TRUE(game->WaitFor([&](const auto& shot) { return blue(shot) == 0; }))
      << "H again left the ring";
  game->Key("h");
  ASSERT_TRUE(game->WaitFor(ringed));
  game->Click();
  ASSERT_TRUE(game->WaitFor([&](const auto& shot) { return blue(shot) == 0; }))
      << "the commit left the ring";
  game->Key("Escape");
  EXPECT_EQ(game->WaitExit(), 0);
}

// Page Up and Page Down choose among the levels reached, clamped at level 1 and at the highest
// reached, never into the closing word; the level chosen is the one the next run starts in, the
// progress still its four bytes, and the records keep the highest level so Page Down goes back
// up after the restart.
TEST_F(GameTest, LevelChoiceIsClampedAndKeptAcrossARestart) {
  WriteLevelsInARow(3);
  auto in_play = [&](const Game& game, int n) { return InPlay(game, n, 3); };
  auto page = [&](const Game& game, const char* key, int n) {
    game.Key(key);
    return in_play(game, n);
  };
  // A key that must change nothing shows nothing to wait for: some frames pass, and the next key
  // proves where the game stood.
  auto clamped = [&](const Game& game, const char* key) {
    game.Key(key);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  };
  {
    auto game = Start();
    ASSERT_TRUE(game->HasWindow());
    ASSERT_TRUE(in_play(*game, 1));
    ASSERT_NO_FATAL_FAILURE(FinishAndAdvance(*game, 100, 300));
    ASSERT_TRUE(in_play(*game, 2));
    ASSERT_NO_FATAL_FAILURE(FinishAndAdvance(*game, 200, 300));
    ASSERT_TRUE(in_play(*game, 3));
    clamped(*game, "Next");
    EXPECT_TRUE(page(*game, "Prior", 2)) << "Page Down went past the highest level reached";
    EXPECT_TRUE(page(*game, "Prior", 1));
    clamped(*game, "Prior");
    EXPECT_TRUE(page(*game, "Next", 2)) << "Page Up went below level 1";
    game->Key("Escape");
    EXPECT_EQ(game->WaitExit(), 0);
  }
  const auto progress = ReadBytes(install_.Dir() / "progress");
  ASSERT_TRUE(progress);
  EXPECT_EQ(progress->size(), 4u);
  EXPECT_EQ(ReadProgress(install_.Dir()), 2) << "the level chosen is the level in play";
  const auto records = ReadBytes(install_.Dir() / "records");
  ASSERT_TRUE(records) << "no records beside the progress";
  std::string problem;
  const auto kept = game::DecodeRecords(std::string(records->begin(), records->end()), &problem);
  ASSERT_TRUE(kept) << problem;
  EXPECT_EQ(kept->Highest, 3);

  auto game = Start();
  ASSERT_TRUE(game->HasWindow());
  EXPECT_TRUE(in_play(*game, 2)) << "the next run starts elsewhere than the level chosen";
  EXPECT_TRUE(page(*game, "Next", 3)) << "the highest level reached was lost";
  clamped(*game, "Next");
  EXPECT_TRUE(page(*game, "Prior", 2)) << "Page Down went into the closing word";
  game->Key("Escape");
  EXPECT_EQ(game->WaitExit(), 0);
  EXPECT_EQ(ReadProgress(install_.Dir()), 2);
}

// A player whose progress names level 3 and who has no records goes back to level 2 and leaves:
// the next start can still go up to level 3.
TEST_F(GameTest, TheStartLevelStaysReachedAfterGoingBackAndLeaving) {
  WriteLevelsInARow(3);
  install_.WriteProgress(3);
  {
    auto game = Start();
    ASSERT_TRUE(game->HasWindow());
    ASSERT_TRUE(InPlay(*game, 3, 3));
    game->Key("Prior");
    ASSERT_TRUE(InPlay(*game, 2, 3));
    game->Key("Escape");
    EXPECT_EQ(game->WaitExit(), 0);
  }
  auto game = Start();
  ASSERT_TRUE(game->HasWindow());
  ASSERT_TRUE(InPlay(*game, 2, 3));
  game->Key("Next");
  EXPECT_TRUE(InPlay(*game, 3, 3)) << "the highest level reached was lost";
  game->Key("Escape");
  EXPECT_EQ(game->WaitExit(), 0);
}

// Two games from one folder at once: B starts, A starts over it and finishes levels 1 to 3, then
// B, which read no records, finishes level 1. The records keep both games' levels and bests.
TEST_F(GameTest, TwoGamesInOneFolderKeepEachOthersRecords) {
  WriteLevelsInARow(4);
  auto b = Start();
  ASSERT_TRUE(b->HasWindow());
  {
    auto a = Start();
    ASSERT_TRUE(a->HasWindow());
    for (int n = 1; n <= 3; ++n) {
      ASSERT_TRUE(InPlay(*a, n, 4));
      ASSERT_NO_FATAL_FAILURE(FinishAndAdvance(*a, 100 * n, 300));
    }
    ASSERT_TRUE(InPlay(*a, 4, 4));
    a->Key("Escape");
    EXPECT_EQ(a->WaitExit(), 0);
  }
  // Back to B, as a click on its window would bring the player there.
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  XSetInputFocus(display, b->WindowId(), RevertToPointerRoot, CurrentTime);
  XCloseDisplay(display);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // focus clears the input counts
  ASSERT_TRUE(InPlay(*b, 1, 4));
  ASSERT_NO_FATAL_FAILURE(FinishAndAdvance(*b, 100, 300));
  ASSERT_TRUE(InPlay(*b, 2, 4));
  b->Key("Next");
  EXPECT_TRUE(InPlay(*b, 3, 4)) << "game B cannot choose the levels game A reached";
  b->Key("Escape");
  EXPECT_EQ(b->WaitExit(), 0);

  const auto bytes = ReadBytes(install_.Dir() / "records");
  ASSERT_TRUE(bytes);
  std::string problem;
  const auto kept = game::DecodeRecords(std::string(bytes->begin(), bytes->end()), &problem);
  ASSERT_TRUE(kept) << problem;
  EXPECT_EQ(kept->Highest, 4) << "game B wrote over game A's highest level";
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(kept->For(n), (game::Records::Best{1, game::Records::kNone})) << "level " << n;
  }
}

TEST_F(GameTest, SegmentAcrossAnObstacleIsRedAndItsClickIgnored) {
  install_.WriteLevel(1, Level({{100, 320, 1, 1}}, {{540, 320}}, {{300, 200, 40, 240}}));
  auto game = Start();
  ASSERT_TRUE(game->HasWindow());
  game->MoveTo(540, 320);
  ASSERT_TRUE(game->WaitForPixel(200, 320, kRed));
  game->Click();
  // Let several frames pass: a commit would turn the end green and the segment grey.
  ASSERT_FALSE(game->WaitFor(
      [&](const auto& shot) {
        return CountIn(shot, game->Width(), 528, 308, 552, 332, kGreen) > 0 ||
               ToRgb(shot[320 * game->Width() + 200]) == kGrey;
      },
      std::chrono::milliseconds(500)));
  EXPECT_EQ(game->PixelAt(320, 250), kGrey) << "the obstacle";
  EXPECT_EQ(game->PixelAt(320, 320), kRed) << "the segment is drawn over the obstacle";
}

TEST_F(GameTest, MirroredFactorMovesItsLineAgainstThePointer) {
  install_.WriteLevel(1, Level({{320, 320, -1, 1}}, {{220, 320}}, {}));
  auto game = Start();
  ASSERT_TRUE(game->HasWindow());
  game->MoveTo(420, 320);
  ASSERT_TRUE(game->WaitForPixel(270, 320, kGrey));
  EXPECT_EQ(game->PixelAt(370, 320), kWhite);
  game->Click();
  EXPECT_TRUE(WaitGreenAround(*game, 220, 320));
}

TEST_F(GameTest, LastLevelLeadsToTheClosingWordAndStoresLevelOne) {
  install_.WriteLevel(1, Level({{100, 100, 1, 1}}, {{150, 150}}, {}));
  auto game = Start();
  ASSERT_TRUE(game->HasWindow());
  ASSERT_NO_FATAL_FAILURE(FinishAndAdvance(*game, 150, 150));
  ASSERT_TRUE(WaitClosingWord(*game));
  const auto shot = game->Screenshot();
  const int w = game->Width();
  EXPECT_EQ(CountIn(shot, w, 0, 0, 639, 639, kGrey), CountIn(shot, w, 296, 312, 343, 327, kGrey))
      << "the word lies inside its 48 x 16 box at (296, 312) and nothing else is drawn";
  EXPECT_EQ(CountIn(shot, w, 0, 0, 639, 639, kWhite) + CountIn(shot, w, 296, 312, 343, 327, kGrey),
            640 * 640);
  EXPECT_EQ(ReadProgress(install_.Dir()), 1);
  game->Key("Escape");
  EXPECT_EQ(game->WaitExit(), 0);
  EXPECT_EQ(ReadProgress(install_.Dir()), 1);
}

// Both ways out store the level reached and end with status 0; the level is 2, so a stored 1
// would show that progress was reset rather than kept.
TEST_F(GameTest, EscapeAndCloseRequestStoreTheLevelAndEndWithStatusZero) {
  install_.WriteLevel(1, Level({{100, 100, 1, 1}}, {{300, 300}}, {}));
  install_.WriteLevel(2, Level({{100, 100, 1, 1}}, {{300, 300}}, {}));
  const std::vector<std::pair<const char*, void (*)(const Game&)>> ways = {
      {"Escape", [](const Game& g) { g.Key("Escape"); }},
      {"close request", [](const Game& g) { g.SendCloseRequest(); }},
  };
  for (const auto& [name, quit] : ways) {
    SCOPED_TRACE(name);
    install_.WriteProgress(2);
    auto game = Start();
    ASSERT_TRUE(game->HasWindow());
    quit(*game);
    EXPECT_EQ(game->WaitExit(), 0);
    EXPECT_EQ(ReadProgress(install_.Dir()), 2);
  }
}

// A hint on a sixteen-line level with no walls plans for 20 s, to its bound on states; Escape or
// the close request while it plans still ends the game at once, with status 0. The limit only keeps
// a stuck game from hanging the run; the time taken is printed.
TEST_F(GameTest, EscapeOrCloseWhileAHintIsPlannedEndsTheGameAtOnce) {
  install_.WriteLevel(1, Level({{100, 100, 1, 1}}, {{300, 300}}, {}));
  game::level::Error e;
  const auto crowded = game::level::ParseLevelText(game_test::CrowdedLevelText(0), "c", &e);
  ASSERT_TRUE(crowded) << e.Message;
  const std::string bytes = game::level::EncodeLevel(*crowded);
  std::ofstream(install_.Dir() / "crowded.lvl", std::ios::binary) << bytes;
  const std::vector<std::pair<const char*, void (*)(const Game&)>> ways = {
      {"Escape", [](const Game& g) { g.Key("Escape"); }},
      {"close request", [](const Game& g) { g.SendCloseRequest(); }},
  };
  for (const auto& [name, quit] : ways) {
    SCOPED_TRACE(name);
    auto game = Start(install_.Dir(), {"--level", "crowded.lvl"});
    ASSERT_TRUE(game->HasWindow());
    game->Key("h");
    // Long enough for the frame to take the key and the planning to begin.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto asked = std::chrono::steady_clock::now();
    quit(*game);
    EXPECT_EQ(game->WaitExit(std::chrono::seconds(5)), 0) << game->StderrText();
    std::printf("%s while the hint plans: %.0f ms to the game's end\n", name,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked)
                    .count());
  }
}

TEST_F(GameTest, StartedElsewhereItReadsAndWritesBesideItsExecutable) {
  install_.WriteLevel(1, Level({{100, 100, 1, 1}}, {{300, 300}}, {}));
  install_.WriteLevel(3, Level({{400, 100, 1, 1}}, {{400, 300}}, {}));
  install_.WriteProgress(3);
  Install elsewhere;  // a second scratch directory to start from, with levels of its own
  elsewhere.WriteLevel(3, Level({{100, 400, 1, 1}}, {{300, 400}}, {}));
  auto game = Start(elsewhere.Dir());
  ASSERT_TRUE(game->HasWindow());
  game->MoveTo(400, 300);
  EXPECT_TRUE(game->WaitForPixel(400, 200, kGrey)) << "level 3 from beside the executable";
  game->Key("Escape");
  EXPECT_EQ(game->WaitExit(), 0);
  EXPECT_EQ(ReadProgress(install_.Dir()), 3);
  EXPECT_FALSE(fs::exists(elsewhere.Dir() / "progress"));
}

// A system-wide install: the player cannot write the game's folder, so the level reached is kept
// in the data folder, said once, and found there at the next start.
TEST_F(GameTest, FromAFolderItCannotWriteItKeepsProgressInTheDataFolder) {
  install_.WriteLevel(1, Level({{100, 100, 1, 1}}, {{300, 300}}, {}));
  install_.WriteLevel(2, Level({{100, 100, 1, 1}}, {{300, 300}}, {}));
  Install home;  // a scratch folder for the player's data
  const fs::path data = home.Dir() / "share";
  const bool root = geteuid() == 0;
  if (root && !test_child::OthersCanReach(install_.Dir().parent_path())) {
    GTEST_SKIP() << "no temporary folder that user " << test_child::kNobody << " can reach";
  }
  std::ofstream(install_.Dir() / "stderr.txt");  // where the harness puts what the game says
  ASSERT_EQ(chmod(install_.Dir().c_str(), 0555), 0);
  struct Writable {
    fs::path dir;
    ~Writable() { chmod(dir.c_str(), 0700); }
  } writable_again{install_.Dir()};
  if (root) {
    ASSERT_EQ(chown(home.Dir().c_str(), 65534, 65534), 0);
  }
  // Root writes any folder, so the game runs as an unprivileged user there.
  Where as_player;
  if (root) as_player.wrapper = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  as_player.env = {"XDG_DATA_HOME=" + data.string()};
  const fs::path kept = data / "skerrilan" / "progress";
  {
    auto game = std::make_unique<Game>(install_, "/", as_player);
    ASSERT_TRUE(game->HasWindow()) << game->StderrText();
    ASSERT_TRUE(game->WaitForPixel(0, 0, kWhite));
    ASSERT_NO_FATAL_FAILURE(FinishAndAdvance(*game, 300, 300));
    game->Key("Escape");
    EXPECT_EQ(game->WaitExit(), 0);
    const std::string said = game->StderrText();
    const std::string line = "keeping it in " + kept.string();
    EXPECT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(said.find(line), said.rfind(line)) << "said once: " << said;
    EXPECT_EQ(said.find("not stored"), std::string::npos) << said;
  }
  EXPECT_FALSE(fs::exists(install_.Dir() / "progress"));
  EXPECT_EQ(ReadProgress(kept.parent_path()), 2);
  // Started again, it begins at level 2: Escape at once keeps 2, where a start at 1 would store 1.
  auto game = std::make_unique<Game>(install_, "/", as_player);
  ASSERT_TRUE(game->HasWindow()) << game->StderrText();
  ASSERT_TRUE(game->WaitForPixel(0, 0, kWhite));
  game->Key("Escape");
  EXPECT_EQ(game->WaitExit(), 0);
  EXPECT_EQ(ReadProgress(kept.parent_path()), 2);
}

TEST_F(GameTest, StoredLevelWithoutAFileShowsTheClosingWordAtOnce) {
  install_.WriteLevel(1, Level({{100, 100, 1, 1}}, {{300, 300}}, {}));
  install_.WriteProgress(9);
  auto game = Start();
  ASSERT_TRUE(game->HasWindow());
  EXPECT_TRUE(WaitClosingWord(*game)) << "the word is readable on white, not white on white";
  EXPECT_EQ(ReadProgress(install_.Dir()), 1);
}

// A broken install without its level folder: one line naming the folder, the closing word, and
// the level reached kept rather than replaced by level 1. F1 there shows only the keys that act
// and leaves the word as it was; Page Up has no level to go back to.
TEST_F(GameTest, MissingLevelFolderIsSaidAndTheLevelReachedKept) {
  install_.WriteProgress(3);
  fs::remove_all(install_.Dir() / "res" / "lvl");
  auto game = Start();
  ASSERT_TRUE(game->HasWindow());
  ASSERT_TRUE(WaitClosingWord(*game));
  const auto word = game->Screenshot();
  game->Key("F1");
  ASSERT_TRUE(game->WaitFor([&](const auto& shot) { return shot != word; })) << "no F1 page";
  game->Key("F1");
  EXPECT_TRUE(game->WaitFor([&](const auto& shot) { return shot == word; }))
      << "the page left something behind";
  game->Key("Prior");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(game->Screenshot(), word) << "Page Up left the closing word without levels";
  game->Key("Escape");
  EXPECT_EQ(game->WaitExit(), 0);
  const std::string said = game->StderrText();
  EXPECT_NE(
      said.find("the level folder " + (install_.Dir() / "res" / "lvl").string() + " is missing"),
      std::string::npos)
      << said;
  // The game's own lines; a sanitizer's report may follow them.
  int lines = 0;
  for (std::size_t at = said.find("skerrilan:"); at != std::string::npos;
       at = said.find("skerrilan:", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 1) << said;
  EXPECT_EQ(ReadProgress(install_.Dir()), 3);
}

// A shipped level larger than a level may hold, as 2 GB of holes whose counts match: the closing
// word as for a missing level, one line naming the file, and the level reached stays stored.
TEST_F(GameTest, LevelOverTheLimitsShowsTheClosingWordAndKeepsTheLevelReached) {
  install_.WriteLevel(1, Level({{100, 100, 1, 1}}, {{150, 150}}, {}));
  install_.WriteLevel(2, {0, 0, 134'217'726, 0, 0, 0});
  fs::resize_file(install_.Dir() / "res" / "lvl" / "2.lvl", 24 + 16 * std::uintmax_t{134'217'726});
  install_.WriteProgress(2);
  auto game = Start();
  ASSERT_TRUE(game->HasWindow()) << game->StderrText();
  EXPECT_TRUE(WaitClosingWord(*game));
  game->Key("Escape");
  EXPECT_EQ(game->WaitExit(), 0);
  EXPECT_EQ(ReadProgress(install_.Dir()), 2);
  const std::string said = game->StderrText();
  EXPECT_NE(said.find("2.lvl is too large to play: its counts announce 134217726 records"),
            std::string::npos)
      << said;
}

TEST_F(GameTest, BrokenLevelEndsWithStatusTwoAndKeepsTheLevelReached) {
  install_.WriteLevel(1, Level({{100, 100, 1, 1}}, {{150, 150}}, {}));
  install_.WriteLevel(2, {1, 1, 0, 0, 0, 0, 100});  // counts announce more than the file holds
  auto game = Start();
  ASSERT_TRUE(game->HasWindow());
  ASSERT_NO_FATAL_FAILURE(FinishAndAdvance(*game, 150, 150));
  EXPECT_EQ(game->WaitExit(), 2);
  EXPECT_EQ(ReadProgress(install_.Dir()), 2);
  EXPECT_NE(game->StderrText().find("2.lvl"), std::string::npos) << game->StderrText();
}

TEST_F(GameTest, MissingEndImageIsReportedAndEndsStillShow) {
  fs::remove(install_.Dir() / "res" / "gfx" / "end.png");
  install_.WriteLevel(1, Level({{100, 100, 1, 1}}, {{300, 300}}, {}));
  auto game = Start();
  ASSERT_TRUE(game->HasWindow());
  EXPECT_GT(CountIn(game->Screenshot(), game->Width(), 290, 290, 310, 310, kGrey), 0);
  EXPECT_NE(game->StderrText().find("end.png"), std::string::npos) << game->StderrText();
  game->MoveTo(300, 300);
  game->Click();
  EXPECT_TRUE(WaitGreenAround(*game, 300, 300));
}

// Escape pressed in another program's window and held while the player comes back to the game (a
// click on it, Alt+Tab): the game keeps running, and an Escape pressed in its window ends it.
TEST_F(GameTest, EscapeHeldWhileComingBackFromAnotherWindowIsNoEscape) {
  install_.WriteLevel(1, Level({{100, 100, 1, 1}}, {{300, 300}}, {}));
  install_.WriteProgress(1);
  auto game = Start();
  ASSERT_TRUE(game->HasWindow());
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const ::Window other = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 50, 50, 0,
                                             0, WhitePixel(display, DefaultScreen(display)));
  XMapWindow(display, other);
  XSync(display, False);
  auto focus = [&](::Window w) {
    XSetInputFocus(display, w, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
  };
  focus(other);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Xdotool({"keydown", "Escape"});
  focus(game->WindowId());
  // Long enough for the X server to repeat the held key into the game's window.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  Xdotool({"keyup", "Escape"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(game->Running()) << game->StderrText();
  XDestroyWindow(display, other);
  XCloseDisplay(display);
  game->Key("Escape");
  EXPECT_EQ(game->WaitExit(), 0);
}

// A level given on the command line, as a level maker tries one or a friend plays a shared one:
// that level alone, then the closing word, and the level reached stays what it was.
TEST_F(GameTest, LevelOnTheCommandLineIsPlayedAloneAndLeavesTheProgressAsItWas) {
  install_.WriteLevel(1, Level({{100, 100, 1, 1}}, {{300, 300}}, {}));
  install_.WriteLevel(3, Level({{100, 100, 1, 1}}, {{300, 300}}, {}));
  install_.WriteProgress(3);
  const auto shared = Level({{100, 300, 1, 1}}, {{500, 300}}, {{280, 200, 40, 200}});
  Install elsewhere;  // a relative file name is read from where the game was started
  WriteInts(elsewhere.Dir() / "mine.lvl", shared);
  const auto bytes = ReadBytes(elsewhere.Dir() / "mine.lvl");
  const std::string code = game::level::EncodeLevelCode(std::string(bytes->begin(), bytes->end()));

  {
    auto game = Start(elsewhere.Dir(), {"--level", "mine.lvl"});
    ASSERT_TRUE(game->HasWindow());
    game->MoveTo(500, 300);
    EXPECT_TRUE(game->WaitForPixel(200, 300, kRed)) << "the file's level, through its wall";
    game->Key("Escape");
    EXPECT_EQ(game->WaitExit(), 0);
  }
  {
    // The code in a file, as one too long for the command line is passed.
    std::ofstream(elsewhere.Dir() / "mine.code", std::ios::binary) << code << "\n";
    auto game = Start(elsewhere.Dir(), {"--level", "mine.code"});
    ASSERT_TRUE(game->HasWindow()) << game->StderrText();
    game->MoveTo(500, 300);
    EXPECT_TRUE(game->WaitForPixel(200, 300, kRed)) << "the code's level, through its wall";
    game->Key("Escape");
    EXPECT_EQ(game->WaitExit(), 0);
  }
  auto game = Start("/", {"--level", "http://localhost:8640/#level=" + code});
  ASSERT_TRUE(game->HasWindow());
  game->MoveTo(250, 150);  // over the wall
  ASSERT_TRUE(game->WaitForPixel(200, 200, kGrey));
  game->Click();
  ASSERT_NO_FATAL_FAILURE(FinishAndAdvance(*game, 500, 300));
  ASSERT_TRUE(WaitClosingWord(*game)) << "no second level: the closing word";
  game->Key("Escape");
  EXPECT_EQ(game->WaitExit(), 0);
  EXPECT_EQ(ReadProgress(install_.Dir()), 3);
  EXPECT_FALSE(fs::exists(elsewhere.Dir() / "progress"));
}

// --level 2 starts at shipped level 2 when it has been reached, and plays on and saves from there
// as from the stored level; a level not reached yet is refused with the levels that are.
TEST_F(GameTest, LevelNumberStartsAtAReachedLevelAndPlaysOnFromIt) {
  install_.WriteLevel(1, Level({{100, 100, 1, 1}}, {{300, 300}}, {}));
  install_.WriteLevel(2, Level({{500, 100, 1, 1}}, {{500, 500}}, {}));
  install_.WriteLevel(3, Level({{100, 500, 1, 1}}, {{300, 500}}, {}));
  install_.WriteProgress(1);
  {
    Game game(install_, "/", {}, {"--level", "2"});
    EXPECT_EQ(game.WaitExit(), 2);
    EXPECT_FALSE(game.HasWindow());
    EXPECT_NE(game.StderrText().find("skerrilan: --level: level 2 has not been reached; the "
                                     "levels reached are 1 to 1"),
              std::string::npos)
        << game.StderrText();
  }
  install_.WriteProgress(3);
  auto game = Start("/", {"--level", "2"});
  ASSERT_TRUE(game->HasWindow());
  ASSERT_NO_FATAL_FAILURE(FinishAndAdvance(*game, 500, 500));
  game->MoveTo(300, 500);
  ASSERT_TRUE(game->WaitForPixel(200, 500, kGrey)) << "level 3 follows level 2";
  EXPECT_EQ(ReadProgress(install_.Dir()), 3);
  game->Key("Escape");
  EXPECT_EQ(game->WaitExit(), 0);
  EXPECT_EQ(ReadProgress(install_.Dir()), 3);
}

// --daily DATE plays that date's level alone, as a shared level is played: the level reached and
// the records stay as they were, and finishing it keeps its clicks for the date in "daily".
TEST_F(GameTest, DailyLevelOfADateIsPlayedAloneAndKeepsItsBestForTheDate) {
  install_.WriteLevel(1, Level({{100, 100, 1, 1}}, {{300, 300}}, {}));
  install_.WriteLevel(3, Level({{100, 100, 1, 1}}, {{300, 300}}, {}));
  install_.WriteProgress(3);
  WriteInts(install_.Dir() / "records", {1, 3, 1, 5, -1});
  const auto records = ReadBytes(install_.Dir() / "records");
  game::DailyBests kept;
  kept.Keep(20261216, {2, -1});  // another date's best stays
  const std::string kept_bytes = game::EncodeDailyBests(kept);
  std::ofstream(install_.Dir() / "daily", std::ios::binary) << kept_bytes;

  std::string problem;
  const auto daily = game::MakeDailyLevel({2026, 12, 17}, &problem);
  ASSERT_TRUE(daily) << problem;
  const auto level = game::level::DecodeLevel(daily->Bytes, nullptr);
  ASSERT_TRUE(level);
  const auto solution = game::solver::Solve(*level, {.Grid = 20, .Fair = true});
  ASSERT_TRUE(solution.Found) << solution.Why;

  auto game = Start("/", {"--daily", "2026-12-17"});
  ASSERT_TRUE(game->HasWindow());
  // The date's level, not the shipped level 1: its first end shows where it is.
  const auto& end = level->Ends.front();
  if (end.X >= 12 && end.Y >= 12 && end.X < 628 && end.Y < 628) {
    EXPECT_TRUE(game->WaitFor([&](const auto& shot) {
      return CountIn(shot, game->Width(), end.X - 12, end.Y - 12, end.X + 12, end.Y + 12, kGrey) >
             0;
    })) << "the daily level's end at "
        << end.X << ", " << end.Y;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // focus clears the input counts
  for (const auto& commit : solution.Commits) {
    game->MoveTo(commit.X, commit.Y);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    game->Click();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  game->Click();  // leaves the finished level
  ASSERT_TRUE(WaitClosingWord(*game)) << "the daily level alone, then the closing word";
  game->Key("Escape");
  EXPECT_EQ(game->WaitExit(), 0) << game->StderrText();

  EXPECT_EQ(ReadProgress(install_.Dir()), 3);
  EXPECT_EQ(ReadBytes(install_.Dir() / "records"), records);
  const auto bests = ReadBytes(install_.Dir() / "daily");
  ASSERT_TRUE(bests);
  const auto decoded = game::DecodeDailyBests(std::string(bests->begin(), bests->end()), nullptr);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->For(20261216), (game::Records::Best{2, -1}));
  EXPECT_EQ(decoded->For(20261217),
            (game::Records::Best{static_cast<std::int32_t>(solution.Commits.size()), -1}));
}

// The window opens before the daily level is made and says so; Escape or closing the window
// while it is made ends the program at once, with nothing written, and else the level follows.
// 2027-10-26 is among the slowest dates to make.
TEST_F(GameTest, DailyLevelIsMadeWhileTheWindowShowsALine) {
  install_.WriteLevel(1, Level({{100, 100, 1, 1}}, {{300, 300}}, {}));
  install_.WriteProgress(1);
  const game::DailyDate date{2027, 10, 26};

  // The line's box in the middle of the window, and what is around it.
  platform::Canvas probe;
  const int tw = probe.TextWidth(app::kMakingDailyText),
            th = probe.TextHeight(app::kMakingDailyText);
  const int x0 = (640 - tw) / 2, y0 = (640 - th) / 2;
  const auto line_shown = [&](const Game& game, const std::vector<std::uint32_t>& shot) {
    return CountIn(shot, game.Width(), x0, y0, x0 + tw - 1, y0 + th - 1, kGrey) > 50 &&
           CountIn(shot, game.Width(), 0, 0, 639, y0 - 1, kWhite) == 640 * y0;
  };
  using Clock = std::chrono::steady_clock;
  const auto ms = [](Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  };
  for (const bool close : {false, true}) {
    SCOPED_TRACE(close ? "closed" : "Escape");
    const auto started = Clock::now();
    Game game(install_, "/", {}, {"--daily", date.Text()});
    ASSERT_TRUE(game.HasWindow()) << game.StderrText();
    const auto opened = Clock::now();
    ASSERT_TRUE(game.WaitFor([&](const auto& shot) { return line_shown(game, shot); }))
        << "the line while the level is made";
    const auto asked = Clock::now();
    close ? game.SendCloseRequest() : game.Key("Escape");
    EXPECT_EQ(game.WaitExit(), 0) << game.StderrText();
    std::printf("window after %lld ms; the end %lld ms after it was asked\n",
                static_cast<long long>(ms(opened - started)),
                static_cast<long long>(ms(Clock::now() - asked)));
    EXPECT_EQ(ReadProgress(install_.Dir()), 1);
    EXPECT_FALSE(fs::exists(install_.Dir() / "daily"));
  }

  // Left to make it, the line gives way to the level (which level it is, the test above shows).
  Game game(install_, "/", {}, {"--daily", date.Text()});
  ASSERT_TRUE(game.HasWindow()) << game.StderrText();
  ASSERT_TRUE(game.WaitFor([&](const auto& shot) { return line_shown(game, shot); }));
  const auto shown = Clock::now();
  EXPECT_TRUE(game.WaitFor([&](const auto& shot) { return !line_shown(game, shot); },
                           std::chrono::seconds(50)))  // a sanitized build on a busy machine
      << "the level after the line";
  std::printf("the level %lld ms after the line\n",
              static_cast<long long>(ms(Clock::now() - shown)));
  game.Key("Escape");
  EXPECT_EQ(game.WaitExit(), 0) << game.StderrText();
}

TEST_F(GameTest, BadCommandLineEndsWithStatusTwoAndOpensNoWindow) {
  install_.WriteLevel(1, Level({{100, 100, 1, 1}}, {{300, 300}}, {}));
  struct Case {
    std::vector<std::string> args;
    const char* said;
  };
  const Case cases[] = {
      {{"--level", "missing.lvl"}, "skerrilan: --level: there is no level file 'missing.lvl'"},
      {{"--level", "AQAAAA"},
       "skerrilan: --level: there is no level file 'AQAAAA', and as a level code it is damaged or "
       "cut short ("},
      {{"--level", "http://localhost:8640/#level=Zg=="},
       "skerrilan: --level: the link 'http://localhost:8640/#level=Zg==' is damaged or cut short "
       "("},
      {{"--level", "99"}, "skerrilan: --level: level 99 has not been reached"},
      {{"--fullscreen"}, "skerrilan: unknown option '--fullscreen'"},
      // What a file name or an argument holds reaches the terminal written out, on its line.
      {{"--level", "x\n\x1b]0;owned\x07.lvl"},
       "skerrilan: --level: there is no level file 'x\\n\\x1b]0;owned\\x07.lvl'"},
      {{"--scale\r\x1b[2K"}, "skerrilan: unknown option '--scale\\r\\x1b[2K'"},
      {{"--level", "/"}, "skerrilan: --level: '/' is a folder, not a level file"},
      {{"--daily", "2026-13-01"}, "skerrilan: --daily: '2026-13-01' has no month 13"},
      {{"--daily", "yesterday"},
       "skerrilan: --daily: 'yesterday' is not a date written YYYY-MM-DD"},
      {{"--daily=2026-02-29"}, "skerrilan: --daily: '2026-02-29' is no day: that month has 28"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    Game game(install_, "/", {}, c.args);
    EXPECT_EQ(game.WaitExit(), 2);
    EXPECT_FALSE(game.HasWindow());
    const std::string& text = game.StderrText();
    // The reason on its line, then the pointer to --help, as every refusal of the command line.
    EXPECT_EQ(text.rfind(c.said, 0), 0u) << text;
    const std::size_t first = text.find('\n');
    EXPECT_EQ(text.substr(first + 1), "Try 'skerrilan --help' for more information.\n") << text;
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
  }
  EXPECT_FALSE(ReadProgress(install_.Dir()));
}

// --scale 2 on a screen 1024 pixels high: a window of 1280 would not fit, so the game opens the
// largest that does and says so in one line.
TEST_F(GameTest, ScaleTheScreenCannotHoldGivesWayToOneItCanAndSaysSo) {
  install_.WriteLevel(1, Level({{100, 100, 1, 1}}, {{300, 300}}, {}));
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const int height = DisplayHeight(display, DefaultScreen(display));
  const int width = DisplayWidth(display, DefaultScreen(display));
  XCloseDisplay(display);
  if (std::min(width, height) >= 1280) GTEST_SKIP() << "the screen holds a window of 1280 pixels";
  auto game = Start("/", {"--scale", "2"});
  ASSERT_TRUE(game->HasWindow());
  EXPECT_EQ(game->Width(), 640);
  EXPECT_EQ(game->Height(), 640);
  game->Key("Escape");
  EXPECT_EQ(game->WaitExit(), 0);
  const std::string note =
      "skerrilan: --scale 2 makes a window of 1280 x 1280 pixels, larger "
      "than the screen's " +
      std::to_string(width) + " x " + std::to_string(height) + "; playing at --scale 1\n";
  EXPECT_EQ(game->StderrText(), note);
}

TEST_F(GameTest, WithoutADisplayItSaysSoAndEndsWithStatusOne) {
  install_.WriteLevel(1, Level({{100, 100, 1, 1}}, {{300, 300}}, {}));
  install_.WriteProgress(1);
  const auto before = ReadBytes(install_.Dir() / "progress");
  const fs::path err = install_.Dir() / "no-display.txt";
  const std::string command =
      "DISPLAY=:4711 '" + install_.Binary().string() + "' 2>'" + err.string() + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const auto text = ReadBytes(err);
  ASSERT_TRUE(text);
  EXPECT_NE(std::string(text->begin(), text->end()).find("window"), std::string::npos);
  EXPECT_EQ(ReadBytes(install_.Dir() / "progress"), before) << "the progress file is untouched";
}

}  // namespace
}  // namespace e2e
