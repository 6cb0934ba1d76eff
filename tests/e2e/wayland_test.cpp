// The real game on a Wayland desktop (tools/with-weston): weston nested in Xvfb, the game on its
// XWayland or natively, the real pointer moved on the outer server. What the player sees there is
// compared with what the same level shows on plain X, on the outer Xvfb itself.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <thread>

#include "harness.h"

// After GoogleTest: Xlib defines None and Bool.
#include <X11/Xutil.h>

extern char** environ;

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Shot = std::vector<std::uint32_t>;
using std::chrono::milliseconds;

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kGreen{0, 255, 0};
// Where the real pointer waits before a game starts on weston. Weston puts a new 640 x 640 window
// at random into its 1000 x 800 output below its 32 pixel panel, at x 0 to 359 and y 32 to 159,
// so this point is always inside it, at x 141 to 500 and y 257 to 384 of the window: every first
// start below lies outside that box.
constexpr int kPointerX = 500, kPointerY = 416;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

const std::string& Outer() {
  static const std::string outer = Env("OUTER_DISPLAY");
  return outer;
}

void OuterPointerTo(int x, int y) {
  Xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)}, Outer());
}

// "equal", or how many pixels differ and where the first one is.
std::string Compare(const Shot& got, const Shot& want) {
  if (got.size() != want.size()) return "sizes differ";
  int n = 0;
  std::size_t first = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i] != want[i] && n++ == 0) first = i;
  }
  if (n == 0) return "equal";
  const Rgb g = ToRgb(got[first]), w = ToRgb(want[first]);
  return std::to_string(n) + " pixels differ, the first at (" + std::to_string(first % 640) + ", " +
         std::to_string(first / 640) + "): (" + std::to_string(g.r) + "," + std::to_string(g.g) +
         "," + std::to_string(g.b) + ") for (" + std::to_string(w.r) + "," + std::to_string(w.g) +
         "," + std::to_string(w.b) + ")";
}

// The picture once two grabs 100 ms apart agree.
Shot Settled(const Game& game) {
  Shot last = game.Screenshot();
  for (int i = 0; i < 50; ++i) {
    std::this_thread::sleep_for(milliseconds(100));
    Shot now = game.Screenshot();
    if (now == last) return now;
    last = std::move(now);
  }
  return last;
}

// The press commits a segment of length 0 at the start; a press that reached the game in the
// frame of the motion would commit where the motion took the free end instead.
void PressAndWait() {
  Xdotool({"mousedown", "1"}, Outer());
  std::this_thread::sleep_for(milliseconds(300));
}

struct Frames {
  Shot first;  // before any motion
  Shot moved;  // after the motion
};

class WaylandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Outer().empty())
      GTEST_SKIP() << "not on a nested compositor: run it through tools/with-weston";
  }

  std::unique_ptr<Game> Start(Where where) {
    auto game = std::make_unique<Game>(install_, "/", std::move(where));
    EXPECT_TRUE(game->HasWindow()) << game->StderrText();
    if (game->HasWindow()) {
      EXPECT_TRUE(game->WaitForPixel(0, 0, kWhite));
    }
    return game;
  }

  // The level stored in "progress" on plain X, where the warp places the pointer on the first
  // start at (x, y): its first frame, and the frame after a motion of (dx, dy), made with the
  // left button held when `held`.
  Frames OnPlainX(int x, int y, int dx, int dy, bool held = false) {
    auto game = Start({Outer(), Outer(), {}});
    if (!game->HasWindow()) return {};
    Frames frames;
    frames.first = Settled(*game);
    if (held) PressAndWait();
    game->MoveTo(x + dx, y + dy);
    EXPECT_TRUE(game->WaitFor([&](const Shot& shot) { return shot != frames.first; }))
        << "the motion shows on plain X";
    frames.moved = Settled(*game);
    if (held) Xdotool({"mouseup", "1"}, Outer());
    game->Key("Escape");
    EXPECT_EQ(game->WaitExit(), 0);
    return frames;
  }

  // A game on XWayland, started with the real pointer at (kPointerX, kPointerY) of weston's
  // output, once weston has placed its window.
  std::unique_ptr<Game> StartOnXwayland(std::vector<std::string> env = {}) {
    // A game on plain X took the outer keyboard focus, and weston passes motion on only after
    // the pointer entered its window.
    Xdotool({"windowfocus", "--sync", Env("WESTON_WINDOW")}, Outer());
    OuterPointerTo(1150, 850);
    OuterPointerTo(kPointerX, kPointerY);
    auto game = Start({"", Outer(), std::move(env)});
    if (!game->HasWindow()) return game;
    auto origin = game->Origin();
    for (int i = 0; i < 30; ++i) {
      std::this_thread::sleep_for(milliseconds(100));
      const auto now = game->Origin();
      if (now == origin && i >= 3) break;
      origin = now;
    }
    return game;
  }

  // Checks that the game on XWayland shows `want.first` with the real pointer away from the first
  // start (x, y), and `want.moved` after the pointer moved by (dx, dy).
  void ExpectExactStart(const Game& game, const Frames& want, int x, int y, int dx, int dy) {
    const auto [ox, oy] = game.Origin();
    const auto pointer = std::make_pair(kPointerX - ox, kPointerY - oy);
    SCOPED_TRACE("pointer at (" + std::to_string(pointer.first) + ", " +
                 std::to_string(pointer.second) + ") in the window");
    ASSERT_GT(std::abs(pointer.first - x) + std::abs(pointer.second - y), 40)
        << "the pointer starts away from the first start";
    ASSERT_TRUE(
        game.WaitFor([&](const Shot& shot) { return shot == want.first; }, milliseconds(3000)))
        << Compare(game.Screenshot(), want.first);
    // The pointer's first events come in after the window shows; none of them may move a line.
    std::this_thread::sleep_for(milliseconds(500));
    EXPECT_EQ(Compare(game.Screenshot(), want.first), "equal") << "before any motion";
    OuterPointerTo(kPointerX + dx, kPointerY + dy);
    EXPECT_TRUE(
        game.WaitFor([&](const Shot& shot) { return shot == want.moved; }, milliseconds(5000)))
        << "after a motion of (" << dx << ", " << dy
        << "): " << Compare(game.Screenshot(), want.moved);
  }

  Install install_;
};

struct SteerCase {
  const char* name;
  std::vector<std::int32_t> level;
  int x, y;  // the first start
  int dx, dy;
};

void PrintTo(const SteerCase& c, std::ostream* out) {
  *out << c.name;
}

const SteerCase kSteerCases[] = {
    {"MirroredLine",
     Level({{200, 500, 1, 1}, {440, 500, -1, 1}}, {{540, 500}},
           {{300, 420, 40, 160}, {460, 440, 20, 120}}),
     200, 500, 30, 20},
    {"DoubleSpeedLine", Level({{560, 150, 2, 2}}, {{300, 300}}, {}), 560, 150, -25, 15},
    {"ZeroFactorLine", Level({{320, 120, 0, 1}, {120, 320, 1, 0}}, {{320, 420}}, {}), 320, 120, 40,
     30},
    // A start beside an obstacle: a line moved at the start turns red at once.
    {"ObstacleBesideTheStart", Level({{250, 560, 1, 1}}, {{100, 560}}, {{255, 540, 30, 40}}), 250,
     560, -40, -10},
};

class WaylandSteer : public WaylandTest, public ::testing::WithParamInterface<SteerCase> {};

TEST_P(WaylandSteer, LevelStartsExactAndSteersAsOnPlainX) {
  const SteerCase& c = GetParam();
  install_.WriteLevel(1, c.level);
  const Frames want = OnPlainX(c.x, c.y, c.dx, c.dy);
  ASSERT_FALSE(want.first.empty());
  fs::remove(install_.Dir() / "progress");
  auto game = StartOnXwayland();
  ASSERT_TRUE(game->HasWindow());
  ExpectExactStart(*game, want, c.x, c.y, c.dx, c.dy);
  game->Key("Escape");
  EXPECT_EQ(game->WaitExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, WaylandSteer, ::testing::ValuesIn(kSteerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The click that finishes a level leaves the pointer far from the next level's first start.
TEST_F(WaylandTest, NextLevelStartsExactWhereTheLastClickWas) {
  install_.WriteLevel(1, Level({{100, 100, 1, 1}}, {{180, 160}}, {}));
  install_.WriteLevel(
      2, Level({{120, 560, 1, 1}, {520, 560, -1, 1}}, {{320, 600}}, {{125, 530, 30, 25}}));
  install_.WriteProgress(2);
  const Frames want = OnPlainX(120, 560, 20, -30);
  ASSERT_FALSE(want.first.empty());
  fs::remove(install_.Dir() / "progress");
  auto game = StartOnXwayland();
  ASSERT_TRUE(game->HasWindow());
  // Level 1 starts exact too, so a motion of (80, 60) reaches its end.
  OuterPointerTo(kPointerX + 80, kPointerY + 60);
  ASSERT_TRUE(game->WaitForPixel(140, 130, {64, 64, 64})) << "the line follows the pointer";
  game->Click();
  ASSERT_TRUE(game->WaitFor([](const Shot& shot) {
    for (int y = 150; y <= 170; ++y) {
      for (int x = 170; x <= 190; ++x) {
        if (ToRgb(shot[y * 640 + x]) == kGreen) return true;
      }
    }
    return false;
  }));
  game->Click();
  ASSERT_TRUE(
      game->WaitFor([&](const Shot& shot) { return shot == want.first; }, milliseconds(5000)))
      << "level 2 starts exact: " << Compare(game->Screenshot(), want.first);
  EXPECT_EQ(ReadProgress(install_.Dir()), 2);
  OuterPointerTo(kPointerX + 80 + 20, kPointerY + 60 - 30);
  EXPECT_TRUE(
      game->WaitFor([&](const Shot& shot) { return shot == want.moved; }, milliseconds(5000)))
      << Compare(game->Screenshot(), want.moved);
  game->Key("Escape");
  EXPECT_EQ(game->WaitExit(), 0);
}

// A press in the window has the motion follow the pointer outside it until the release, as on
// X11: here up onto weston's panel above the window, the same distance wherever weston put it.
TEST_F(WaylandTest, PointerHeldFromAPressIsFollowedOutsideTheWindow) {
  install_.WriteLevel(1, Level({{320, 300, 1, 1}}, {{540, 540}}, {}));
  constexpr int kPanelY = 10;
  const Frames want = OnPlainX(320, 300, 0, kPanelY - kPointerY, true);
  ASSERT_FALSE(want.first.empty());
  fs::remove(install_.Dir() / "progress");
  auto game = StartOnXwayland();
  ASSERT_TRUE(game->HasWindow());
  ASSERT_TRUE(game->WaitFor([&](const Shot& shot) { return shot == want.first; }));
  PressAndWait();
  OuterPointerTo(kPointerX, kPanelY);
  EXPECT_TRUE(
      game->WaitFor([&](const Shot& shot) { return shot == want.moved; }, milliseconds(5000)))
      << Compare(game->Screenshot(), want.moved);
  Xdotool({"mouseup", "1"}, Outer());
  game->Key("Escape");
  EXPECT_EQ(game->WaitExit(), 0);
}

TEST_F(WaylandTest, EscapeAndCloseRequestStoreTheLevelAndEndWithStatusZero) {
  install_.WriteLevel(1, Level({{100, 100, 1, 1}}, {{300, 300}}, {}));
  install_.WriteLevel(2, Level({{100, 100, 1, 1}}, {{300, 300}}, {}));
  const std::vector<std::pair<const char*, void (*)(const Game&)>> ways = {
      {"Escape", [](const Game& g) { g.Key("Escape"); }},
      // What weston's window manager sends for its close button.
      {"close request", [](const Game& g) { g.SendCloseRequest(); }},
  };
  for (const auto& [name, quit] : ways) {
    SCOPED_TRACE(name);
    install_.WriteProgress(2);
    auto game = StartOnXwayland();
    ASSERT_TRUE(game->HasWindow());
    quit(*game);
    EXPECT_EQ(game->WaitExit(), 0);
    EXPECT_EQ(ReadProgress(install_.Dir()), 2);
  }
}

// SDL loads the Wayland and EGL libraries itself and unloads them at the end, so in a sanitizer
// build their caches show as leaks in unknown modules, past any suppression by name.
std::string WithoutLeakCheck() {
  const std::string options = Env("ASAN_OPTIONS");
  return "ASAN_OPTIONS=" + options + (options.empty() ? "" : ":") + "detect_leaks=0";
}

// Counts the lines of the game's own on stderr (other libraries may add theirs).
int OwnLines(const std::string& text) {
  int n = 0;
  for (std::size_t at = text.find("skerrilan:"); at != std::string::npos;
       at = text.find("skerrilan:", at + 1)) {
    ++n;
  }
  return n;
}

// Where SDL cannot back a native Wayland window (no GL for its surface, as forcing SDL's own
// framebuffer shows here), the game plays through XWayland and says so once.
TEST_F(WaylandTest, NativeWaylandFallsBackToXwaylandWithOneLine) {
  install_.WriteLevel(1, Level({{200, 320, 1, 1}}, {{540, 320}}, {}));
  auto game = StartOnXwayland(
      {"SDL_VIDEODRIVER=wayland", "SDL_FRAMEBUFFER_ACCELERATION=0", WithoutLeakCheck()});
  ASSERT_TRUE(game->HasWindow()) << "on XWayland";
  const std::string& err = game->StderrText();
  EXPECT_EQ(OwnLines(err), 1) << err;
  EXPECT_NE(err.find("native Wayland cannot show the window"), std::string::npos) << err;
  EXPECT_NE(err.find("XWayland"), std::string::npos) << err;
  game->Key("Escape");
  EXPECT_EQ(game->WaitExit(), 0);
}

// A native Wayland window has no X window to grab: its picture is read from weston's output on
// the outer server, where weston draws the pointer too, so that is kept away from the window.
TEST_F(WaylandTest, NativeWaylandOpensAndShowsTheLevel) {
  install_.WriteLevel(1, Level({{200, 320, 1, 1}}, {{540, 320}}, {{300, 200, 40, 240}}));
  install_.WriteProgress(1);
  const Frames want = OnPlainX(200, 320, 10, 10);
  ASSERT_FALSE(want.first.empty());
  // On weston's panel, which the window never covers.
  Xdotool({"windowfocus", "--sync", Env("WESTON_WINDOW")}, Outer());
  OuterPointerTo(1150, 850);
  OuterPointerTo(600, 10);
  const fs::path err = install_.Dir() / "native.txt";
  const std::string command = "SDL_VIDEODRIVER=wayland " + WithoutLeakCheck() + " exec '" +
                              install_.Binary().string() + "' 2>'" + err.string() + "'";
  pid_t pid = -1;
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  ASSERT_EQ(posix_spawnp(&pid, "sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  Display* outer = XOpenDisplay(Outer().c_str());
  ASSERT_TRUE(outer);
  // The window's picture: a 640 x 640 block of weston's output that equals the frame, found by
  // its top-left corner, white where weston's background is not.
  bool found = false;
  for (int attempt = 0; attempt < 100 && !found; ++attempt) {
    std::this_thread::sleep_for(milliseconds(100));
    XImage* img = XGetImage(outer, DefaultRootWindow(outer), 0, 0, 1000, 800, AllPlanes, ZPixmap);
    if (!img) continue;
    auto white = [&](int x, int y) { return (XGetPixel(img, x, y) & 0xFFFFFF) == 0xFFFFFF; };
    for (int y0 = 1; y0 + 640 <= 800 && !found; ++y0) {
      for (int x0 = 1; x0 + 640 <= 1000 && !found; ++x0) {
        if (!white(x0, y0) || white(x0 - 1, y0) || white(x0, y0 - 1)) continue;
        bool same = true;
        for (int y = 0; y < 640 && same; y += 1) {
          for (int x = 0; x < 640 && same; ++x) {
            same = (XGetPixel(img, x0 + x, y0 + y) & 0xFFFFFF) == want.first[y * 640 + x];
          }
        }
        found = same;
      }
    }
    XDestroyImage(img);
  }
  XCloseDisplay(outer);
  EXPECT_TRUE(found) << "the level's first frame in weston's output";
  Xdotool({"key", "Escape"}, Outer());
  int status = -1;
  for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i) {
    std::this_thread::sleep_for(milliseconds(100));
  }
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ADD_FAILURE() << "Escape did not end the native game";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const auto text = ReadBytes(err);
  EXPECT_EQ(OwnLines(text ? std::string(text->begin(), text->end()) : ""), 0)
      << "no fall-back: SDL showed the window natively";
  EXPECT_EQ(ReadProgress(install_.Dir()), 1);
}

}  // namespace
}  // namespace e2e
