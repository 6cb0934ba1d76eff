// The bookkeeping every input source shares: each case feeds events and checks what the queries
// answer, in order.

#include "platform/input_state.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "platform/input.h"

namespace {

using platform::InputState;
using platform::kKeyEscape;

struct Op {
  enum Kind {
    kAt,  // events
    kBy,
    kDown,
    kUp,
    kKey,
    kKeyUp,
    kHeldOnFocus,
    kClose,
    kFocus,
    kWarp,  // queries and actions of the game
    kDiscard,
    kFromHere,
    kFromNext,
    kMotion,
    kPresses,
    kHits,
    kCloseTaken,
    kPosition,
  } kind;
  long long a = 0, b = 0;
};

Op At(long long x, long long y) {
  return {Op::kAt, x, y};
}
Op By(int dx, int dy) {
  return {Op::kBy, dx, dy};
}
const Op kDown{Op::kDown};
const Op kUp{Op::kUp};
Op Key(int code, int modifiers = 0) {
  return {Op::kKey, code, modifiers};
}
Op KeyUp(int code) {
  return {Op::kKeyUp, code};
}
Op HeldOnFocus(int code) {
  return {Op::kHeldOnFocus, code};
}
const Op kClose{Op::kClose};
const Op kFocus{Op::kFocus};
Op Warp(int x, int y) {
  return {Op::kWarp, x, y};
}
const Op kDiscard{Op::kDiscard};
const Op kFromHere{Op::kFromHere};
const Op kFromNext{Op::kFromNext};
// Expected answers.
Op Motion(int dx, int dy) {
  return {Op::kMotion, dx, dy};
}
Op Presses(int n) {
  return {Op::kPresses, n};
}
Op Hits(int code, int n) {
  return {Op::kHits, code, n};
}
Op CloseTaken(bool taken) {
  return {Op::kCloseTaken, taken};
}
Op Position(long long x, long long y) {
  return {Op::kPosition, x, y};
}

struct Case {
  const char* name;
  int scale;
  std::vector<Op> ops;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

const Case kCases[] = {
    {"MotionIsTheLatestPositionMinusTheReference",
     1,
     {Warp(320, 320), At(330, 300), At(350, 310), Motion(30, -10), Motion(0, 0)}},
    // Leaving the window clamps the position to its edge, and coming back elsewhere is one jump.
    {"AJumpIsOneMotion",
     1,
     {Warp(320, 320), At(0, 320), Motion(-320, 0), At(200, 520), Motion(200, 200)}},
    // An event from before the warp, handled after it, must not show as motion.
    {"WarpSetsTheReference",
     1,
     {At(400, 410), Warp(100, 120), Motion(0, 0), At(107, 116), Motion(7, -4), Position(107, 116)}},
    {"MotionFromFarOffSaturates",
     1,
     {Warp(INT_MIN + 5, INT_MAX), At(10, -10), Motion(INT_MAX, INT_MIN), At(10, -10),
      Motion(0, 0)}},
    {"RelativeMotionStaysWithinTheIntRange",
     1,
     {Warp(INT_MAX - 1, INT_MIN + 1), By(5, -5), Position(INT_MAX, INT_MIN), Motion(1, -1),
      By(-3, 3), Motion(-3, 3)}},
    {"EveryPressCountsOnceAndReadingResets", 1, {kDown, kUp, kDown, kUp, Presses(2), Presses(0)}},
    // SDL and the X server may both report one press.
    {"DownWhileDownIsNoPress", 1, {kDown, kDown, Presses(1), kUp, Presses(0), kDown, Presses(1)}},
    {"FocusChangeDropsPressesHeldButtonAndKeys",
     1,
     {Warp(0, 0), kDown, Key(kKeyEscape), Key('A'), At(3, 4), kClose, kFocus, Presses(0),
      Hits(kKeyEscape, 0), Hits('A', 0), Motion(3, 4), CloseTaken(true),
      // The release happened while away, unseen: the next down is a press.
      kDown, Presses(1)}},
    // Escape pressed in another window and held as focus comes back: the window system's
    // key-downs for it are no press until it has been released here.
    {"KeyHeldOnFocusIsNoPressUntilReleased",
     1,
     {kFocus, HeldOnFocus(kKeyEscape), Key(kKeyEscape), Key(kKeyEscape), Hits(kKeyEscape, 0),
      Key('R'), Hits('R', 1), KeyUp(kKeyEscape), Key(kKeyEscape), Hits(kKeyEscape, 1)}},
    // Released while away again: the next focus starts afresh.
    {"KeysHeldOnFocusAreForgottenAtTheNextFocusChange",
     1,
     {kFocus, HeldOnFocus('R'), kFocus, Key('R'), Hits('R', 1)}},
    {"KeyUpOfAKeyNotHeldOnFocusChangesNothing",
     1,
     {KeyUp('R'), Key('R'), KeyUp(200), KeyUp(-1), HeldOnFocus(500), Hits('R', 1)}},
    {"DiscardDropsPressesAndHeldButtonOnly",
     1,
     {Warp(320, 320), kDown, Key(kKeyEscape), At(330, 325), kDiscard, Presses(0), kDown, Presses(1),
      Motion(10, 5), Hits(kKeyEscape, 1)}},
    {"KeyHitsPerCode",
     1,
     {Key('A'), Key('A'), Key(kKeyEscape), Key(127), Hits('A', 2), Hits('A', 0),
      Hits(kKeyEscape, 1), Hits(127, 1), Hits('B', 0)}},
    {"KeyCodesOutsideTheTableAreDropped",
     1,
     {Key(platform::InputState::kKeyCodes), Key(-1), Key(INT_MAX),
      Hits(platform::InputState::kKeyCodes, 0), Hits(-1, 0), Hits(INT_MIN, 0)}},
    // Ctrl+Z is Z too; Z alone is no Ctrl+Z, and a focus change drops chords as it drops keys.
    {"ChordsCountWithExactlyTheirModifiers",
     1,
     {Key('Z', platform::kCtrl), Key('Z', platform::kCtrl | platform::kShift), Key('Z'),
      Key(platform::kKeyPageUp), Hits(platform::kCtrl + 'Z', 1),
      Hits(platform::kCtrl + platform::kShift + 'Z', 1), Hits(platform::kShift + 'Z', 0),
      Hits('Z', 3), Hits(platform::kKeyPageUp, 1), Key('Y', platform::kCtrl), kFocus,
      Hits(platform::kCtrl + 'Y', 0)}},
    {"CloseRequestIsTakenOnce",
     1,
     {CloseTaken(false), kClose, kClose, CloseTaken(true), CloseTaken(false)}},
    // Three window pixels to the game's one: warps land on the target times three, motion is
    // whole game pixels and what is left over counts towards the next query.
    {"ScaledWarpGoesToTheTargetTimesTheScale",
     3,
     {Warp(100, -20), Position(300, -60), At(306, -61), Motion(2, -1)}},
    {"ScaledMotionKeepsTheRemainder",
     3,
     {Warp(0, 0), At(2, -2), Motion(0, -1), At(4, -4), Motion(1, -1), At(6, -6), Motion(1, 0),
      At(0, 0), Motion(-2, 2)}},
    {"ScaledWarpDropsTheRemainder",
     3,
     {Warp(0, 0), At(2, 0), Motion(0, 0), Warp(0, 0), At(2, 0), Motion(0, 0), At(3, 0),
      Motion(1, 0)}},
    // The target times the scale is beyond the int range; the motion from there is not.
    {"ScaledWarpBeyondTheIntRangeIsExact",
     2,
     {Warp(INT_MIN / 2 - 10, 0), Position(INT_MIN - 20LL, 0), At(0, 0),
      Motion(-(INT_MIN / 2 - 10), 0)}},
    // Where a warp cannot move the pointer (Wayland), motion counts from where the pointer is.
    {"FromHereDropsWhatWasNotTaken",
     1,
     {At(50, 60), At(400, 300), kFromHere, Motion(0, 0), At(405, 297), Motion(5, -3)}},
    // The position known is stale until the pointer is over the window: its entry is no motion.
    {"FromNextTakesTheNextPositionAsTheReference",
     1,
     {At(10, 10), kFromNext, Motion(0, 0), At(300, 200), Motion(0, 0), At(310, 190),
      Motion(10, -10)}},
    {"WarpEndsTheWaitForTheNextPosition",
     1,
     {kFromNext, Warp(100, 100), At(110, 100), Motion(10, 0), At(120, 100), Motion(10, 0)}},
    {"ScaledFromHereDropsTheRemainder",
     3,
     {At(0, 0), kFromHere, At(2, 0), Motion(0, 0), kFromHere, At(4, 0), Motion(0, 0), At(5, 0),
      Motion(1, 0)}},
};

class InputStateCases : public ::testing::TestWithParam<Case> {};

TEST_P(InputStateCases, AnswersInOrder) {
  InputState state(GetParam().scale);
  int step = 0;
  for (const Op& op : GetParam().ops) {
    SCOPED_TRACE("op " + std::to_string(step++));
    switch (op.kind) {
      case Op::kAt:
        state.PointerAt(op.a, op.b);
        break;
      case Op::kBy:
        state.PointerBy(int(op.a), int(op.b));
        break;
      case Op::kDown:
      case Op::kUp:
        state.LeftButton(op.kind == Op::kDown);
        break;
      case Op::kKey:
        state.KeyDown(int(op.a), int(op.b));
        break;
      case Op::kKeyUp:
        state.KeyUp(int(op.a));
        break;
      case Op::kHeldOnFocus:
        state.KeyHeldOnFocus(int(op.a));
        break;
      case Op::kClose:
        state.CloseRequest();
        break;
      case Op::kFocus:
        state.FocusChanged();
        break;
      case Op::kWarp:
        state.WarpTo(int(op.a), int(op.b));
        break;
      case Op::kDiscard:
        state.DiscardMouse();
        break;
      case Op::kFromHere:
        state.MeasureFromHere();
        break;
      case Op::kFromNext:
        state.MeasureFromNextPosition();
        break;
      case Op::kMotion: {
        const int dx = state.TakeMotionX();
        EXPECT_EQ(dx, op.a);
        EXPECT_EQ(state.TakeMotionY(), op.b);
        break;
      }
      case Op::kPresses:
        EXPECT_EQ(state.TakeLeftPresses(), op.a);
        break;
      case Op::kHits:
        EXPECT_EQ(state.TakeKeyHits(int(op.a)), op.b);
        break;
      case Op::kCloseTaken:
        EXPECT_EQ(state.TakeCloseRequest(), op.a != 0);
        break;
      case Op::kPosition:
        EXPECT_EQ(state.PointerX(), op.a);
        EXPECT_EQ(state.PointerY(), op.b);
        break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, InputStateCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each axis is taken on its own: the game reads x, then y, and a motion event may come between.
TEST(InputState, AxesAreTakenSeparately) {
  InputState state;
  state.WarpTo(0, 0);
  state.PointerAt(5, 5);
  EXPECT_EQ(state.TakeMotionX(), 5);
  state.PointerAt(9, 9);
  EXPECT_EQ(state.TakeMotionY(), 9);
  EXPECT_EQ(state.TakeMotionX(), 4);
  EXPECT_EQ(state.TakeMotionY(), 0);
}

}  // namespace
