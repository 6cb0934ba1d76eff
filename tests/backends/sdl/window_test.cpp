// The game window and its polled input under a real X server, driven by xdotool.

#include <climits>
#include <csignal>
#include <cstdlib>
#include <ostream>
#include <string>

#include "window_fixture.h"

namespace {

using platform::kKeyEscape;
using xtest::Xdo;

class WindowTest : public ::testing::Test, protected xtest::WindowFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    ASSERT_TRUE(PlacePointer(320, 320));
    window_->DiscardMouse();
    window_->KeyHits(kKeyEscape);
    window_->CloseRequested();
  }
  void TearDown() override {
    Xdo("mouseup 1");
    CloseWindow();
  }
};

TEST(WindowOpen, WithoutADisplayGivesTheReason) {
  const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  unsetenv("DISPLAY");
  std::string error;
  auto window = platform::SdlWindow::Open(640, 640, &error);
  setenv("DISPLAY", display.c_str(), 1);
  EXPECT_EQ(window, nullptr);
  EXPECT_NE(error, "");
}

TEST_F(WindowTest, ClientAreaIsFixedCentredAndCaptioned) {
  EXPECT_EQ(area_.width, 640);
  EXPECT_EQ(area_.height, 640);
  EXPECT_EQ(area_.x, (x_.ScreenWidth() - 640) / 2);
  EXPECT_EQ(area_.y, (x_.ScreenHeight() - 640) / 2);
  EXPECT_EQ(x_.Caption(xwindow_), "Skerrilan");
  // Equal minimum and maximum sizes are how a window tells the window manager it has no sizing
  // border and cannot be maximised.
  for (const auto& size : {x_.MinSize(xwindow_), x_.MaxSize(xwindow_)}) {
    EXPECT_EQ(size.width, 640);
    EXPECT_EQ(size.height, 640);
  }
  EXPECT_FALSE(SDL_GetWindowFlags(window_->Handle()) &
               (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_RESIZABLE));
}

TEST_F(WindowTest, MotionIsTheDistanceFromThePreviousQuery) {
  const auto mark = Mark();
  ASSERT_TRUE(Xdo("mousemove " + At(350, 300)));
  ASSERT_TRUE(WaitMotion(mark, 350, 300));
  EXPECT_EQ(window_->MotionX(), 30);
  EXPECT_EQ(window_->MotionY(), -20);
  EXPECT_EQ(window_->MotionX(), 0);
  EXPECT_EQ(window_->MotionY(), 0);
}

TEST_F(WindowTest, HeldButtonCapturesThePointerOutsideTheWindow) {
  auto mark = Mark();
  ASSERT_TRUE(Xdo("mousedown 1"));
  ASSERT_TRUE(
      WaitFor([&] { return Saw(mark, [](auto& e) { return e.type == SDL_MOUSEBUTTONDOWN; }); }));
  mark = Mark();
  ASSERT_TRUE(Xdo("mousemove " + At(-20, 700)));
  ASSERT_TRUE(WaitMotion(mark, -20, 700)) << "no motion outside the window while held";
  EXPECT_EQ(window_->MotionX(), -340);
  EXPECT_EQ(window_->MotionY(), 380);
  EXPECT_EQ(window_->LeftPresses(), 1);
}

TEST_F(WindowTest, ReentryWithoutButtonReportsTheWholeJump) {
  // Leaving gives one motion event clamped to the edge; nothing comes while outside.
  auto mark = Mark();
  ASSERT_TRUE(Xdo("mousemove " + At(-50, 320)));
  ASSERT_TRUE(WaitMotion(mark, 0, 320));
  EXPECT_EQ(window_->MotionX(), -320);
  EXPECT_EQ(window_->MotionY(), 0);
  ASSERT_TRUE(Xdo("mousemove " + At(-50, 500)));
  mark = Mark();
  ASSERT_TRUE(Xdo("mousemove " + At(200, 520)));
  ASSERT_TRUE(WaitMotion(mark, 200, 520));
  EXPECT_EQ(window_->MotionX(), 200);
  EXPECT_EQ(window_->MotionY(), 200);
}

TEST_F(WindowTest, EveryPressCountsOnceAndReadingResets) {
  auto ups = [](const SDL_Event& e) { return e.type == SDL_MOUSEBUTTONUP; };
  auto mark = Mark();
  ASSERT_TRUE(Xdo("click --repeat 2 --delay 1 1"));
  ASSERT_TRUE(WaitFor([&] { return Count(mark, ups) == 2; }));
  EXPECT_EQ(window_->LeftPresses(), 2);
  EXPECT_EQ(window_->LeftPresses(), 0);

  // Holding adds nothing after the press itself.
  mark = Mark();
  ASSERT_TRUE(Xdo("mousedown 1"));
  ASSERT_TRUE(
      WaitFor([&] { return Saw(mark, [](auto& e) { return e.type == SDL_MOUSEBUTTONDOWN; }); }));
  EXPECT_EQ(window_->LeftPresses(), 1);
  SDL_Delay(100);
  EXPECT_EQ(window_->LeftPresses(), 0);
  mark = Mark();
  ASSERT_TRUE(Xdo("mouseup 1"));
  ASSERT_TRUE(WaitFor([&] { return Count(mark, ups) == 1; }));
  EXPECT_EQ(window_->LeftPresses(), 0);
}

TEST_F(WindowTest, DiscardDropsPressesButKeepsTheMotionReference) {
  auto mark = Mark();
  ASSERT_TRUE(Xdo("click 1 mousemove " + At(330, 325)));
  ASSERT_TRUE(WaitMotion(mark, 330, 325));
  window_->DiscardMouse();
  EXPECT_EQ(window_->LeftPresses(), 0);
  EXPECT_EQ(window_->MotionX(), 10);
  EXPECT_EQ(window_->MotionY(), 5);
}

TEST_F(WindowTest, HeldEscapeCountsOnce) {
  auto escape_down = [](const SDL_Event& e) {
    return e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE;
  };
  const auto mark = Mark();
  ASSERT_TRUE(Xdo("keydown Escape"));
  // Hold until the server's auto-repeat has sent a few repeats.
  const bool repeated = WaitFor(
      [&] { return Count(mark, [&](auto& e) { return escape_down(e) && e.key.repeat; }) >= 3; });
  ASSERT_TRUE(Xdo("keyup Escape"));
  ASSERT_TRUE(repeated) << "the key never auto-repeated, so this proves nothing";
  ASSERT_TRUE(WaitFor([&] { return Saw(mark, [](auto& e) { return e.type == SDL_KEYUP; }); }));
  EXPECT_EQ(window_->KeyHits(kKeyEscape), 1);
  EXPECT_EQ(window_->KeyHits(kKeyEscape), 0);
}

// The window's close (its button, its menu, Alt+F4: the window manager's delete request) and a
// termination signal are each one close request, raised once; the window stays open.
struct CloseCase {
  const char* name;
  void (*request)(xtest::XClient& x, Window window);
};

void PrintTo(const CloseCase& c, std::ostream* os) {
  *os << c.name;
}

class CloseTest : public WindowTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTest, RaisesTheFlagOnceAndLeavesTheWindowOpen) {
  const auto mark = Mark();
  GetParam().request(x_, xwindow_);
  ASSERT_TRUE(WaitFor([&] {
    return Saw(mark, [](auto& e) {
      return e.type == SDL_QUIT || IsWindowEvent(e, SDL_WINDOWEVENT_CLOSE);
    });
  }));
  // The window's close and the application's quit that follows are one request.
  EXPECT_EQ(window_->CloseRequested(), 1);
  EXPECT_EQ(window_->CloseRequested(), 0);
  EXPECT_TRUE(x_.Viewable(xwindow_));
  EXPECT_FALSE(SDL_GetWindowFlags(window_->Handle()) & SDL_WINDOW_HIDDEN);
}

INSTANTIATE_TEST_SUITE_P(Requests, CloseTest,
                         ::testing::Values(CloseCase{"DeleteRequest",
                                                     [](xtest::XClient& x, Window window) {
                                                       x.SendDeleteRequest(window);
                                                     }},
                                           CloseCase{"TerminationSignal",
                                                     [](xtest::XClient&, Window) {
                                                       std::raise(SIGTERM);
                                                     }}),
                         [](const auto& info) { return std::string(info.param.name); });

struct WarpCase {
  const char* name;
  int x, y;
  // Where the warp's own event puts SDL's pointer: the target, or the edge when it is outside.
  int seen_x, seen_y;
  // The next move and the motion it must give.
  int next_x, next_y;
  int dx, dy;
};

void PrintTo(const WarpCase& c, std::ostream* os) {
  *os << c.name;
}

class WarpTest : public WindowTest, public ::testing::WithParamInterface<WarpCase> {};

TEST_P(WarpTest, FirstSampleAfterTheWarpIsZero) {
  const WarpCase& c = GetParam();
  // A motion still on its way when the warp happens.
  ASSERT_TRUE(Xdo("mousemove " + At(400, 410)));
  auto mark = Mark();
  window_->MoveMouse(c.x, c.y);
  EXPECT_EQ(window_->MotionX(), 0);
  EXPECT_EQ(window_->MotionY(), 0);
  // However late the warp's own events come, they are no motion.
  WaitMotion(mark, c.seen_x, c.seen_y);
  SDL_Delay(50);
  EXPECT_EQ(window_->MotionX(), 0);
  EXPECT_EQ(window_->MotionY(), 0);
  mark = Mark();
  ASSERT_TRUE(Xdo("mousemove " + At(c.next_x, c.next_y)));
  ASSERT_TRUE(WaitMotion(mark, c.next_x, c.next_y));
  EXPECT_EQ(window_->MotionX(), c.dx);
  EXPECT_EQ(window_->MotionY(), c.dy);
}

INSTANTIATE_TEST_SUITE_P(Targets, WarpTest,
                         ::testing::Values(WarpCase{"inside", 100, 120, 100, 120, 107, 116, 7, -4},
                                           // Leaving clamps SDL's position to the edge.
                                           WarpCase{"outside", -30, 700, 0, 639, 10, 10, 40, -690},
                                           // A level can put its first start near INT_MIN; the
                                           // motion from there saturates instead of wrapping.
                                           WarpCase{"farOutside", INT_MIN + 5, 700, 0, 639, 10, 10,
                                                    INT_MAX, -690}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FocusCase {
  const char* name;
  bool focused_when_clicked;
};

void PrintTo(const FocusCase& c, std::ostream* os) {
  *os << c.name;
}

// With another program's window, away from the game's.
class OtherProgramTest : public WindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(WindowTest::SetUp());
    other_ = x_.MapCover({0, 0, 50, 50});
  }
  void TearDown() override {
    if (other_) x_.Destroy(other_);
    WindowTest::TearDown();
  }
  Window other_ = 0;
};

class FocusTest : public OtherProgramTest, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(FocusTest, SwitchingProgramsClearsPressesAndKeys) {
  const bool focused = GetParam().focused_when_clicked;
  auto focus_event = [&](Uint8 which) {
    const auto mark = Mark();
    return [this, mark, which] {
      return Saw(mark, [which](auto& e) { return IsWindowEvent(e, which); });
    };
  };
  if (!focused) {
    auto lost = focus_event(SDL_WINDOWEVENT_FOCUS_LOST);
    x_.Focus(other_);
    ASSERT_TRUE(WaitFor(lost));
    window_->PumpEvents();
  }
  auto mark = Mark();
  ASSERT_TRUE(Xdo("click 1"));
  if (focused) {
    ASSERT_TRUE(Xdo("key Escape"));
  }
  ASSERT_TRUE(
      WaitFor([&] { return Saw(mark, [](auto& e) { return e.type == SDL_MOUSEBUTTONUP; }); }));
  if (focused) {
    ASSERT_TRUE(WaitFor([&] { return Saw(mark, [](auto& e) { return e.type == SDL_KEYUP; }); }));
  }
  window_->PumpEvents();  // the press and the key are counted now

  auto changed = focus_event(focused ? SDL_WINDOWEVENT_FOCUS_LOST : SDL_WINDOWEVENT_FOCUS_GAINED);
  x_.Focus(focused ? other_ : xwindow_);
  ASSERT_TRUE(WaitFor(changed));
  EXPECT_EQ(window_->LeftPresses(), 0);
  EXPECT_EQ(window_->KeyHits(kKeyEscape), 0);
}

INSTANTIATE_TEST_SUITE_P(Directions, FocusTest,
                         ::testing::Values(FocusCase{"to_another_program", true},
                                           FocusCase{"back_from_another_program", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct HeldKeyCase {
  const char* name;  // xdotool's name of the key
  int code;          // the game's
  SDL_Keycode sdl;   // SDL's
  // Held in the window until the X server repeats it (SDL then reports a press), or released at
  // once (SDL then reports nothing at all).
  bool until_it_repeats;
};

void PrintTo(const HeldKeyCase& c, std::ostream* os) {
  *os << c.name << (c.until_it_repeats ? " until it repeats" : " released at once");
}

class HeldOnFocusTest : public OtherProgramTest,
                        public ::testing::WithParamInterface<HeldKeyCase> {};

// A key pressed while another program has the keyboard and still held when the game's window gets
// it back is no press made in the window, and the next press there is one.
TEST_P(HeldOnFocusTest, KeyPressedElsewhereAndReleasedHereIsNoPress) {
  const HeldKeyCase& c = GetParam();
  auto is_window = [](Uint8 which) {
    return [which](const SDL_Event& e) { return IsWindowEvent(e, which); };
  };
  auto is_key = [&](Uint32 type) {
    return [&, type](const SDL_Event& e) { return e.type == type && e.key.keysym.sym == c.sdl; };
  };
  auto mark = Mark();
  x_.Focus(other_);
  ASSERT_TRUE(WaitFor([&] { return Saw(mark, is_window(SDL_WINDOWEVENT_FOCUS_LOST)); }));
  window_->PumpEvents();
  ASSERT_TRUE(Xdo(std::string("keydown ") + c.name));
  SDL_Delay(50);
  mark = Mark();
  x_.Focus(xwindow_);
  ASSERT_TRUE(WaitFor([&] { return Saw(mark, is_window(SDL_WINDOWEVENT_FOCUS_GAINED)); }));
  window_->PumpEvents();
  if (c.until_it_repeats) {
    ASSERT_TRUE(WaitFor([&] { return Saw(mark, is_key(SDL_KEYDOWN)); }))
        << "the X server never repeated the held key";
    window_->PumpEvents();
  }
  EXPECT_EQ(window_->KeyHits(c.code), 0);
  mark = Mark();
  ASSERT_TRUE(Xdo(std::string("keyup ") + c.name));
  if (c.until_it_repeats) {
    ASSERT_TRUE(WaitFor([&] { return Saw(mark, is_key(SDL_KEYUP)); }));
  } else {
    SDL_Delay(100);  // SDL reports no release of a key it did not know was down
  }
  EXPECT_EQ(window_->KeyHits(c.code), 0);
  // Pressed again, now in the window: that is a press.
  mark = Mark();
  ASSERT_TRUE(Xdo(std::string("key ") + c.name));
  ASSERT_TRUE(WaitFor([&] { return Saw(mark, is_key(SDL_KEYUP)); }));
  EXPECT_EQ(window_->KeyHits(c.code), 1);
}

INSTANTIATE_TEST_SUITE_P(Keys, HeldOnFocusTest,
                         ::testing::Values(HeldKeyCase{"Escape", kKeyEscape, SDLK_ESCAPE, true},
                                           HeldKeyCase{"r", 'R', SDLK_r, true},
                                           HeldKeyCase{"Escape", kKeyEscape, SDLK_ESCAPE, false}),
                         [](const auto& info) {
                           return std::string(info.param.name) +
                                  (info.param.until_it_repeats ? "_repeating" : "_quick");
                         });

}  // namespace

// Press in the window, switch to another program, release out there, come back and click: the
// click is a press like any other.
TEST_F(OtherProgramTest, ClickAfterReleasingWhileAwayCounts) {
  auto saw = [&](std::size_t mark, auto match) {
    return WaitFor([&] { return Saw(mark, match); });
  };
  auto is = [](Uint32 type) { return [type](const SDL_Event& e) { return e.type == type; }; };
  auto window_is = [](Uint8 which) {
    return [which](const SDL_Event& e) { return IsWindowEvent(e, which); };
  };
  auto mark = Mark();
  ASSERT_TRUE(Xdo("mousedown 1"));
  ASSERT_TRUE(saw(mark, is(SDL_MOUSEBUTTONDOWN)));
  mark = Mark();
  x_.Focus(other_);
  ASSERT_TRUE(saw(mark, window_is(SDL_WINDOWEVENT_FOCUS_LOST)));
  ASSERT_TRUE(Xdo("mousemove " + At(-100, -100) + " mouseup 1"));
  SDL_Delay(100);
  mark = Mark();
  x_.Focus(xwindow_);
  ASSERT_TRUE(saw(mark, window_is(SDL_WINDOWEVENT_FOCUS_GAINED)));
  window_->PumpEvents();
  EXPECT_EQ(window_->LeftPresses(), 0);
  // The motion after the click shows that the click has arrived.
  ASSERT_TRUE(Xdo("mousemove " + At(300, 300) + " click 1"));
  ASSERT_TRUE(PlacePointer(310, 300));
  EXPECT_EQ(window_->LeftPresses(), 1);
}
