// The page's touch and key rules: each case feeds the page's events and checks what the game's
// queries answer, in order.

#include "backends/web/page_input.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using platform::kKeyDown;
using platform::kKeyEnter;
using platform::kKeyLeft;
using platform::kKeyRight;
using platform::kKeySpace;
using platform::kKeyUp;
using platform::kTapMaxMs;
using platform::kTapMaxTravel;
using platform::PageInput;

// Drives PageInput through table-driven cases. Each Case says whether a run is already playing,
// then lists Ops in order. Some Ops are page events fed to the input: width, warp, mouse, touch or
// key. Others are answers checked against the input's queries at that point. The Take queries
// consume what they report, so successive Motion or Presses checks see only what happened since
// the previous check. A second test maps browser key names and codes to game codes and checks
// which keydowns the page keeps from the browser.
struct Op {
  enum Kind {
    kWidth,  // the page
    kWarp,
    kMouse,  // events
    kStart,
    kMove,
    kEnd,
    kCancel,
    kKey,
    kMotion,  // expected answers
    kPresses,
    kRuns,
    kHits,
    kPosition,
  } kind;
  // Each builder fills a, b and c in the order of its own parameters; for a key, b is shift and c
  // is repeat.
  double a = 0, b = 0, c = 0;
  // The touch id, except in a key Op, where it carries ctrl because a, b and c are already used.
  int id = 0;
};

Op Width(double css) {
  return {Op::kWidth, css};
}
Op Warp(int x, int y) {
  return {Op::kWarp, double(x), double(y)};
}
Op Mouse(double dx, double dy) {
  return {Op::kMouse, dx, dy};
}
// The start time is what the end's time is measured against to decide whether a touch was quick
// enough to be a tap.
Op Down(double x, double y, double ms, int id = 0) {
  return {Op::kStart, x, y, ms, id};
}
// A move carries no time; only the distance from the touch's start decides between tap and drag.
Op Move(double x, double y, int id = 0) {
  return {Op::kMove, x, y, 0, id};
}
Op Up(double x, double y, double ms, int id = 0) {
  return {Op::kEnd, x, y, ms, id};
}
Op Cancel(int id = 0) {
  return {Op::kCancel, 0, 0, 0, id};
}
// A key going down: shift and repeat as 0 or 1.
Op Key(int code, int shift = 0, int repeat = 0, int ctrl = 0) {
  return {Op::kKey, double(code), double(shift), double(repeat), ctrl};
}
Op Motion(int dx, int dy) {
  return {Op::kMotion, double(dx), double(dy)};
}
Op Presses(int n) {
  return {Op::kPresses, double(n)};
}
// Runs asked for so far.
Op Runs(int n) {
  return {Op::kRuns, double(n)};
}
Op Hits(int code, int n) {
  return {Op::kHits, double(code), double(n)};
}
Op Position(int x, int y) {
  return {Op::kPosition, double(x), double(y)};
}

// A tap at (x, y) from t ms, quick and still.
std::vector<Op> Tap(double x, double y, double t) {
  // The 50 ms gap keeps these quick enough to count as presses only while kTapMaxMs is above 50.
  return {Down(x, y, t), Up(x, y, t + 50)};
}

struct Case {
  const char* name;
  bool playing;
  std::vector<Op> ops;
};

// gtest prints a failing parameter through this, so a failure shows the case's name instead of the
// struct's raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

// Concatenates op lists in order, so Tap's two ops can sit among single ops.
std::vector<Op> Join(std::initializer_list<std::vector<Op>> parts) {
  std::vector<Op> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A move of exactly this distance from the start is already a drag, so the cases expecting
// Motion(6, 0) after such a move depend on this value.
const double kSlop = kTapMaxTravel;
// One millisecond under the limit; a touch lasting kTapMaxMs itself is no tap, as ASlowStillTouch
// checks.
const double kQuick = kTapMaxMs - 1;

// Worked examples. At width 390, SlowDrags' first move of 6 gives 6*640/390 ≈ 9.85, so Motion 9
// with 0.85 carried. At 7.5 the total is ≈ 12.31, so 3 more. At 195 it is exactly 320, so 308
// more, and the pointer ends at 420. At the edge, Warp(630, 5) plus (40, -40) clamps to (639, 0),
// and the move back by 10 gives (629, 0). The motion is therefore the clamped change, (-1, -5).
const Case kCases[] = {
    // Taps and drags.
    {"ATapIsOnePress", true, Join({{Warp(100, 100)}, Tap(50, 50, 0), {Presses(1), Motion(0, 0)}})},
    {"TwoQuickTapsAreTwoPresses", true, Join({Tap(50, 50, 0), Tap(50, 50, 120), {Presses(2)}})},
    {"MovingJustShortOfTheTravelIsStillATapAndMovesNothing",
     true,
     {Warp(100, 100), Down(50, 50, 0), Move(50 + kSlop - 0.1, 50), Up(50 + kSlop - 0.1, 50, kQuick),
      Presses(1), Motion(0, 0)}},
    {"ReachingTheTravelIsADragAndNoPress",
     true,
     {Warp(100, 100), Down(50, 50, 0), Move(50 + kSlop, 50), Up(50 + kSlop, 50, 10), Presses(0),
      Motion(6, 0)}},
    {"TheTravelIsTheDistanceFromTheStartNotThePath",
     true,
     {Warp(100, 100), Down(50, 50, 0), Move(54, 50), Move(50, 50), Move(54, 50), Up(50, 50, 100),
      Presses(1), Motion(0, 0)}},
    {"DiagonalTravelCountsBothAxes",
     true,
     {Warp(100, 100), Down(50, 50, 0), Move(55, 55), Up(55, 55, 100), Presses(0), Motion(5, 5)}},
    {"ASlowStillTouchIsNoPressAndKeepsItsMotion",
     true,
     {Warp(100, 100), Down(50, 50, 0), Move(52, 49), Up(52, 49, kTapMaxMs), Presses(0),
      Motion(2, -1)}},
    {"OnlyMotionWhileTouchingCounts",
     true,
     {Warp(100, 100), Down(0, 0, 0), Move(20, 10), Up(20, 10, 500), Down(300, 400, 600),
      Move(290, 400), Up(290, 400, 900), Motion(10, 10), Position(110, 110)}},
    {"ASecondFingerIsIgnored",
     true,
     {Warp(100, 100), Down(0, 0, 0, 1), Down(200, 200, 10, 2), Move(210, 200, 2),
      Up(210, 200, 50, 2), Move(20, 0, 1), Up(20, 0, 400, 1), Presses(0), Motion(20, 0)}},
    {"ACancelledTouchIsNoTapAndDropsHeldMotion",
     true,
     {Warp(100, 100), Down(50, 50, 0), Move(52, 50), Cancel(), Up(52, 50, 50), Presses(0),
      Motion(0, 0)}},
    {"TheDragStopsAtThePicturesEdge",
     true,
     {Warp(630, 5), Down(0, 0, 0), Move(40, -40), Move(30, -40), Up(30, -40, 400), Motion(-1, -5),
      Position(629, 0)}},
    // CSS pixels times 640 / the shown width, the remainder carried.
    {"AHalfSizePictureDoublesTheMotion",
     true,
     {Width(320), Warp(100, 100), Down(0, 0, 0), Move(30, -7), Up(30, -7, 400), Motion(60, -14)}},
    {"SlowDragsAddUpAtAFractionalScale",
     true,
     {Width(390), Warp(100, 100), Down(0, 0, 0), Move(6, 0),  // the tap's travel: 6 * 640 / 390
      Motion(9, 0), Move(6.5, 0), Move(7, 0), Move(7.5, 0), Motion(3, 0), Move(195, 0),
      Up(195, 0, 400), Motion(308, 0), Position(420, 100)}},
    {"SubpixelFingerPositionsAddUp",
     true,
     {Width(390), Warp(0, 0), Down(0, 0, 0), Move(0, 97.5), Move(0, 97.25), Move(0, 195),
      Up(0, 195, 400), Motion(0, 320)}},
    {"BackAndForthLosesNothing",
     true,
     {Width(390), Warp(100, 100), Down(0, 0, 0), Move(10, 0), Move(1, 0), Move(11, 0), Move(0, 0),
      Up(0, 0, 400), Motion(0, 0), Position(100, 100)}},
    {"TheCapturedMouseIsScaledToo",
     true,
     {Width(390), Warp(100, 100), Mouse(1, 0), Motion(1, 0), Mouse(1, 0), Motion(2, 0),
      Mouse(193, 0), Motion(317, 0)}},
    {"AWarpDropsTheCarry",
     true,
     {Width(390), Warp(100, 100), Mouse(1, 0), Warp(100, 100), Mouse(0.5, 0), Motion(0, 0),
      Mouse(0.5, 0), Motion(1, 0)}},
    {"ANewWidthKeepsTheCarrysShare",
     true,
     {Width(320), Warp(0, 0), Mouse(0.25, 0), Width(640), Mouse(0.5, 0), Motion(1, 0)}},
    {"NoWidthIsIgnored", true, {Width(0), Width(-5), Warp(0, 0), Mouse(3, 0), Motion(3, 0)}},
    // Starting a run.
    {"TheFirstTapStartsARunAndIsNoPress", false,
     Join({Tap(50, 50, 0), {Runs(1), Presses(0)}, Tap(50, 50, 500), {Runs(1), Presses(1)}})},
    {"ADragBeforeARunMovesNothingAndStartsNothing",
     false,
     {Warp(100, 100), Down(0, 0, 0), Move(100, 0), Up(100, 0, 100), Runs(0), Motion(0, 0)}},
    {"APlayingKeyStartsARunAndActs",
     false,
     {Warp(100, 100), Key(kKeyRight), Runs(1), Motion(1, 0), Key(kKeyRight), Runs(1),
      Motion(1, 0)}},
    {"SpaceStartsARunAndPresses", false, {Key(kKeySpace), Runs(1), Presses(1)}},
    {"OtherKeysStartNothingAndAreHits",
     false,
     {Key('R'), Key('R', 0, 1), Key(27), Key(16, 1), Runs(0), Hits('R', 1), Hits(27, 1)}},
    // What acts on a level as it starts plays it, as the buttons that press these keys do.
    {"TheHintTheLevelKeysAndTheRulesStartARunAndAct",
     false,
     {Key('H'), Runs(1), Hits('H', 1), Key(platform::kKeyPageDown), Key(platform::kKeyF1),
      Hits(platform::kKeyPageDown, 1), Hits(platform::kKeyF1, 1), Runs(1)}},
    {"UndoAndRedoStartNothing",
     false,
     {Key('Z', 0, 0, 1), Key('Y', 0, 0, 1), Key(platform::kKeyBackspace), Runs(0)}},
    {"ModifiedKeysCountAsTheirChordAndAsTheKey",
     false,
     {Key('Z', 0, 0, 1), Key('Z', 1, 0, 1), Key('Z', 1, 1, 1), Hits(platform::kCtrl + 'Z', 1),
      Hits(platform::kCtrl + platform::kShift + 'Z', 1), Hits('Z', 2),
      Hits(platform::kShift + 'Z', 0)}},
    {"WhatCameBeforeTheRunIsDropped",
     false,
     {Key(27), Key(kKeyEnter), Runs(1), Presses(1), Hits(27, 0)}},
    // Keys.
    {"ArrowsMoveOnePixelEachRepeatIncluded",
     true,
     {Warp(100, 100), Key(kKeyLeft), Key(kKeyLeft, 0, 1), Key(kKeyLeft, 0, 1), Key(kKeyDown),
      Motion(-3, 1), Key(kKeyUp), Key(kKeyRight), Motion(1, -1), Position(98, 100)}},
    {"ShiftArrowsMoveTen",
     true,
     {Warp(100, 100), Key(kKeyRight, 1), Key(kKeyRight, 1, 1), Key(kKeyUp, 1), Motion(20, -10)}},
    {"ArrowsIgnoreTheScale", true, {Width(390), Warp(0, 0), Key(kKeyRight), Motion(1, 0)}},
    {"ArrowsStopAtThePicturesEdge",
     true,
     {Warp(635, 3), Key(kKeyRight, 1), Key(kKeyUp, 1), Motion(4, -3), Position(639, 0)}},
    {"SpaceAndEnterPressOnceWithoutRepeats",
     true,
     {Key(kKeySpace), Key(kKeySpace, 0, 1), Key(kKeySpace, 0, 1), Presses(1), Key(kKeyEnter),
      Key(kKeyEnter, 0, 1), Key(kKeyEnter, 1), Presses(2)}},
};

class PageInputCases : public ::testing::TestWithParam<Case> {};

TEST_P(PageInputCases, AnswersInOrder) {
  // Counts run-start callbacks, for the Runs ops to check.
  int runs = 0;
  // The callback must reach the input it is passed to, which is not yet built when the lambda is
  // made. It goes through this pointer, set right after construction.
  PageInput* input_ptr = nullptr;
  PageInput input([&] {
    ++runs;
    // Switching to playing here is what lets later keys and taps act instead of starting another
    // run. That is why Runs stays at 1 after the second key in APlayingKeyStartsARunAndActs.
    input_ptr->SetPlaying(true);
  });
  input_ptr = &input;
  input.SetPlaying(GetParam().playing);
  int step = 0;
  for (const Op& op : GetParam().ops) {
    // Numbers each op, so a failed expectation names the op that answered wrong.
    SCOPED_TRACE("op " + std::to_string(step++));
    switch (op.kind) {
      case Op::kWidth:
        input.SetShownWidth(op.a);
        break;
      case Op::kWarp:
        input.WarpTo(int(op.a), int(op.b));
        break;
      case Op::kMouse:
        input.MouseBy(op.a, op.b);
        break;
      case Op::kStart:
        input.TouchStart(op.id, op.a, op.b, op.c);
        break;
      case Op::kMove:
        input.TouchMove(op.id, op.a, op.b);
        break;
      case Op::kEnd:
        input.TouchEnd(op.id, op.a, op.b, op.c);
        break;
      case Op::kCancel:
        input.TouchCancel(op.id);
        break;
      case Op::kKey:
        // The order is code, ctrl, shift, repeat, undoing Key's packing of ctrl into id.
        input.KeyDown(int(op.a), op.id != 0, op.b != 0, op.c != 0);
        break;
      case Op::kMotion: {
        const int dx = input.State().TakeMotionX();
        // Both axes are taken here, so the next Motion op reports only what moved after this one.
        EXPECT_EQ(dx, op.a);
        EXPECT_EQ(input.State().TakeMotionY(), op.b);
        break;
      }
      case Op::kPresses:
        EXPECT_EQ(input.State().TakeLeftPresses(), op.a);
        break;
      case Op::kRuns:
        EXPECT_EQ(runs, op.a);
        break;
      case Op::kHits:
        EXPECT_EQ(input.State().TakeKeyHits(int(op.a)), op.b);
        break;
      case Op::kPosition:
        EXPECT_EQ(input.PointerX(), op.a);
        EXPECT_EQ(input.PointerY(), op.b);
        break;
    }
  }
}

// Names each instance after its case; gtest accepts only letters, digits and underscores there, so
// case names must keep to those.
INSTANTIATE_TEST_SUITE_P(Page, PageInputCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Letters by what they type, the keys that type nothing by their codes; the page keeps from the
// browser only the keys whose own action (going back, scrolling, help, its undo) would get in
// the way.
TEST(PageKeys, GameCodesAndWhichKeysThePageTakes) {
  // key and key_code are what the browser reports. ctrl goes to KeyDown with the game code, and
  // taken is KeyDown's expected return.
  const struct {
    const char* key;
    int key_code;
    bool ctrl;
    int game_code;
    bool taken;
  } cases[] = {
      {"z", 90, true, 'Z', true},
      {"Z", 90, true, 'Z', true},
      {"y", 89, true, 'Y', true},
      {"r", 82, false, 'R', false},
      {"w", 90, false, 'W', false},  // a layout where 90 types w
      {"Backspace", 8, false, platform::kKeyBackspace, true},
      {"PageUp", 33, false, platform::kKeyPageUp, true},
      {"PageDown", 34, false, platform::kKeyPageDown, true},
      {"F1", 112, false, platform::kKeyF1, true},
      {"?", 191, false, platform::kKeyF1, true},
      {"Escape", 27, false, 27, false},
      {"5", 53, false, '5', false},
      {"F5", 116, false, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Letters come from the key text, so code 90 reported as "w" gives 'W'. "?" gives F1's code,
    // and F5 gives -1.
    const int code = platform::GameKeyCodeOf(c.key, c.key_code);
    EXPECT_EQ(code, c.game_code);
    // A fresh, not-playing input for each key, with a callback that does nothing, so no earlier
    // key affects this answer.
    PageInput input([] {});
    EXPECT_EQ(input.KeyDown(code, c.ctrl, false, false), c.taken);
  }
}

}  // namespace
