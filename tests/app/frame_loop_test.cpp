// The frame loop leaves out frames whose drawn state has not changed. What the screen shows after
// every frame must still be exactly what drawing every frame would show: through motion and
// stillness, a blocked segment, commits, a level change and the closing word.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "../game/game_fixture.h"
#include "app/frame_loop.h"
#include "app/scene.h"
#include "app/startup.h"
#include "game/files.h"
#include "game/model.h"
#include "game/rules.h"
#include "platform/canvas.h"
#include "platform/image.h"
#include "platform/screen.h"
#include "shown_screen.h"

namespace {

namespace fs = std::filesystem;
using platform::ScriptStep;

using app_test::Recorder;

struct Script {
  const char* name;
  std::vector<int> levels;  // shipped levels copied in; play starts at the first, or at 1
  std::vector<ScriptStep> steps;
};

std::vector<ScriptStep> Repeat(int n, ScriptStep step) {
  return std::vector<ScriptStep>(std::size_t(n), step);
}
std::vector<ScriptStep> Join(std::initializer_list<std::vector<ScriptStep>> parts) {
  std::vector<ScriptStep> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Level 1: start (160, 320), end (480, 320). Level 2: start (120, 320), end (520, 320), a wall
// from x 300 to 340, y 120 to 520.
const Script kScripts[] = {
    {"FinishedAtStartUp", {}, Join({Repeat(4, {}), {{9, 9}}, Repeat(2, {})})},
    {"StillMovingStill",
     {1},
     Join({Repeat(5, {}), Repeat(5, {7, 3}), Repeat(5, {}), {{-2, 0}}, Repeat(3, {})})},
    {"CommitThenClosingWord",
     {1},
     Join({{{320, 0}},
           Repeat(3, {}),
           {{0, 0, 1}},
           Repeat(3, {}),
           {{0, 0, 1}},
           Repeat(4, {}),
           {{5, 5}},
           Repeat(3, {})})},
    {"BlockedClickIgnoredThenCommit",
     {1, 2},
     Join({{{50, 0}},
           Repeat(3, {}),
           {{0, 0, 1}},
           Repeat(3, {}),
           {{0, 0, 1}},
           Repeat(3, {}),
           {{200, 0}},
           Repeat(3, {}),
           {{0, 0, 1}},
           Repeat(3, {}),
           {{-200, -250}},
           Repeat(2, {}),
           {{0, 0, 1}},
           Repeat(3, {})})},
    // A segment that shrinks leaves pixels behind unless its old place is redrawn too; one out
    // past the canvas's edge and back, and one far beyond it.
    {"GrowShrinkAndLeaveTheCanvas",
     {1},
     Join({{{300, 200}},
           Repeat(2, {}),
           {{-290, -195}},
           Repeat(2, {}),
           {{0, -700}},
           Repeat(2, {}),
           {{0, 700}},
           {{100000, -3000000}},
           Repeat(2, {}),
           {{-100000, 3000000}},
           Repeat(2, {})})},
};

class FrameLoopSkip : public game_test::GameDir, public ::testing::WithParamInterface<Script> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(GameDir::SetUp());
    for (int n : GetParam().levels) {
      fs::copy_file(fs::path(SKERRILAN_SOURCE_DIR) / LevelFilePath(n), LevelFilePath(n));
    }
  }

  // Start-up as the game does it, on the script's first level.
  void Start(platform::Canvas& canvas, platform::ScriptedInput& input) {
    run = game::Game();
    input.KeepCalls(false);
    const auto& levels = GetParam().levels;
    WriteProgress(game_test::LittleEndian({levels.empty() ? 1 : levels.front()}));
    const std::string end_image = std::string(SKERRILAN_SOURCE_DIR) + "/res/gfx/end.png";
    std::string error;
    ASSERT_TRUE(platform::LoadImage(end_image, true, &error)) << error;
    ASSERT_EQ(app::StartGame(run, canvas, &input, end_image), app::kExitOk);
    for (const auto& step : GetParam().steps) input.Queue(step);
  }
};

void PrintTo(const Script& script, std::ostream* out) {
  *out << script.name;
}

TEST_P(FrameLoopSkip, ShowsWhatDrawingEveryFrameShows) {
  const std::size_t frames = GetParam().steps.size();
  std::vector<std::size_t> expected;
  {
    platform::Canvas canvas;
    Recorder screen;
    platform::ScriptedInput input;
    ASSERT_NO_FATAL_FAILURE(Start(canvas, input));
    for (std::size_t i = 0; i < frames; ++i) {
      game::UpdateGame(state, context);
      app::RenderGame(canvas, screen, state, context.EndImage.get());
      expected.push_back(screen.Shown());
    }
  }

  platform::Canvas canvas;
  Recorder screen;
  platform::ScriptedInput input;
  ASSERT_NO_FATAL_FAILURE(Start(canvas, input));
  std::vector<std::size_t> shown;
  // Once finished the game reads no input, so the steps may outlast the frames: close by count.
  const auto wait = [&] {
    shown.push_back(screen.Shown());
    if (shown.size() == frames) input.RequestClose();
  };
  ASSERT_EQ(app::FrameLoop(run, input, screen, canvas, wait), app::kExitOk);
  ASSERT_EQ(shown.size(), frames);
  for (std::size_t i = 0; i < frames; ++i) EXPECT_EQ(shown[i], expected[i]) << "frame " << i;
  EXPECT_LT(screen.presents, int(frames)) << "no unchanged frame was left out";
}

INSTANTIATE_TEST_SUITE_P(Scripts, FrameLoopSkip, ::testing::ValuesIn(kScripts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Random lines of every slope and length, far free ends among them, moved at random from frame
// to frame: the boxes the scene redraws must always give the picture a whole redraw gives.
TEST(SceneBoxes, RandomLinesShowWhatAWholeRedrawShows) {
  game::Game run;
  game::GameState& state = run.State;
  game::GameContext& context = run.Context;
  std::mt19937 rng(20261216);
  auto coordinate = [&]() -> float {
    switch (rng() % 6) {
      case 0:
        return float(std::uniform_int_distribution<int>(-2000000, 2000000)(rng));
      case 1:
        return std::uniform_real_distribution<float>(-700, 1340)(rng);
      default:
        return std::uniform_real_distribution<float>(-5, 645)(rng);
    }
  };
  auto image = std::make_shared<platform::Image>();
  image->Width = image->Height = 21;
  image->HandleX = image->HandleY = 10.5f;
  image->Pixels.assign(21 * 21, 0xFFFFFFFF);
  context.EndImage = image;
  state.DoneLines = std::make_shared<game::TList>();
  state.Ends = {game::CreateEnd(game::Vec(500, 120))};
  state.Obstacles = {game::CreateObstacle(game::Vec(300, 100), game::Vec(40, 400))};
  for (int i = 0; i < 6; ++i) {
    state.Lines.push_back(game::CreateLine(game::Vec(320, 320), game::Vec(320, 320)));
    state.DoneLines->push_back(game::CreateLine(game::Vec(100, 100), game::Vec(200, 200)));
  }

  platform::Canvas scene_canvas, full_canvas;
  app::SetUpCanvas(scene_canvas);
  app::SetUpCanvas(full_canvas);
  Recorder scene_screen, full_screen;
  app::Scene scene;
  for (int frame = 0; frame < 400; ++frame) {
    // Some frames change nothing, most move a free end or two, a few move a committed segment:
    // as an undo does, in a new list with a record of its own, since committed ones never change.
    const int changes = int(rng() % 4);
    for (int c = 0; c < changes; ++c) {
      const bool done = rng() % 4 == 0;
      if (done) state.DoneLines = std::make_shared<game::TList>(*state.DoneLines);
      auto& list = done ? *state.DoneLines : state.Lines;
      auto& slot = list[rng() % list.size()];
      if (done) slot = std::make_shared<game::TLine>(*slot);
      auto& line = *slot;
      if (rng() % 3 == 0) {
        line.Position = game::CopyVec({coordinate(), coordinate()});
      }
      line.EndPosition = game::CopyVec({coordinate(), coordinate()});
      line.err = int(rng() % 2);
    }
    scene.Render(scene_canvas, scene_screen, state, context.EndImage.get());
    app::RenderGame(full_canvas, full_screen, state, context.EndImage.get());
    ASSERT_EQ(scene_screen.Shown(), full_screen.Shown()) << "frame " << frame;
  }
}

}  // namespace

namespace {

// A line is drawn by stepping from its end nearer the canvas; its boxes must be reckoned from
// there too. From a fixed end beyond 10^17 px the far end's rounding alone is more than the
// line's width, and boxes taken from it miss the pixels the line sets.
TEST(SceneBoxes, HoldEveryPixelOfALineWithAFarFixedEnd) {
  const struct {
    float free_x, free_y;  // on the canvas
    float dx, dy;          // the direction to the fixed end
  } cases[] = {
      {320, 320, -1, -0.5f}, {300, 330, 1, 0.3f},   {310, 200, 0.2f, -1},
      {320, 320, -1, 1},     {123, 456, 1, -0.61f}, {600, 40, -0.37f, 1},
  };
  constexpr double kFar = 3e17;
  for (const auto& c : cases) {
    game::Game run;
    game::GameState& state = run.State;
    game::GameContext& context = run.Context;
    SCOPED_TRACE(testing::Message() << "free end (" << c.free_x << ", " << c.free_y
                                    << "), towards (" << c.dx << ", " << c.dy << ")");
    state.DoneLines = std::make_shared<game::TList>();
    state.Lines = {game::CreateLine(
        game::CopyVec({float(c.free_x + kFar * c.dx), float(c.free_y + kFar * c.dy)}),
        game::CopyVec({c.free_x, c.free_y}))};
    platform::Canvas canvas;
    app::SetUpCanvas(canvas);
    canvas.Cls();
    const app::DrawnFrame frame = app::DrawnFrame::Capture(canvas, state, context.EndImage.get());
    app::DrawGame(canvas, state, context.EndImage.get());
    ASSERT_EQ(frame.Elements().size(), 1u);
    const auto boxes = frame.Boxes(frame.Elements()[0]);
    int drawn = 0, outside = 0;
    for (int y = 0; y < platform::Canvas::kHeight; ++y) {
      for (int x = 0; x < platform::Canvas::kWidth; ++x) {
        if (canvas.Pixel(x, y) == 0xFFFFFF) continue;
        ++drawn;
        const bool boxed = std::any_of(boxes.begin(), boxes.end(), [&](const platform::Rect& b) {
          return x >= b.x && x < b.Right() && y >= b.y && y < b.Bottom();
        });
        if (!boxed) ++outside;
      }
    }
    EXPECT_GT(drawn, 100) << "the line does not cross the canvas";
    EXPECT_EQ(outside, 0) << "of " << drawn << " pixels drawn";
  }
}

}  // namespace
