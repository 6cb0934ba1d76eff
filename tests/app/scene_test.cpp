// The scene on the biggest levels: thousands of lines moving at once, or one among thousands
// standing still. The boxes it redraws must give the picture a whole redraw gives, and stay
// within a whole frame's clearing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "app/scene.h"
#include "game/files.h"
#include "game/level/level.h"
#include "game/model.h"
#include "game/rules.h"
#include "game/state.h"
#include "platform/canvas.h"
#include "platform/image.h"
#include "platform/scripted_input.h"
#include "shown_screen.h"

namespace {

using platform::Canvas;
using platform::Rect;
using platform::ScriptStep;

constexpr std::uint32_t kWhite = 0xFFFFFF;

// Starts on a grid `spacing` pixels apart from the top-left corner; every `moving`-th start
// follows the pointer `factor` times over, the others stand still.
struct GridLevel {
  const char* name;
  int lines;
  int spacing;
  int moving;
  int factor;
  int obstacles;
};

game::level::Level MakeLevel(const GridLevel& g) {
  game::level::Level level;
  const int per_row = std::max(1, 630 / g.spacing);
  for (int i = 0; i < g.lines; ++i) {
    const int f = i % g.moving == 0 ? g.factor : 0;
    level.Starts.push_back(
        {5 + g.spacing * (i % per_row), 5 + g.spacing * (i / per_row), f, i % 2 ? -f : f});
  }
  level.Ends = {{600, 600}, {40, 600}};
  for (int i = 0; i < g.obstacles; ++i) level.Obstacles.push_back({100 + 7 * i, 300, 3, 3});
  return level;
}

std::shared_ptr<platform::Image> Marker() {
  auto image = std::make_shared<platform::Image>();
  image->Width = image->Height = 21;
  image->HandleX = image->HandleY = 10.5f;
  image->Pixels.assign(21 * 21, 0xFFFFFFFF);
  return image;
}

// Small moves to and fro, a commit, a jump far off the canvas and back.
const ScriptStep kMoves[] = {{4, 0},     {0, 4},     {-3, -2}, {0, 0, 1}, {6, 5},  {0, 0},
                             {-9000, 3}, {9000, -3}, {2, 2},   {0, 0, 1}, {-4, 1}, {1, -1}};

const GridLevel kLevels[] = {
    // The level that froze the game: every line moves with every move of the pointer.
    {"TwoThousandLinesFourteenApart", 2000, 14, 1, 1, 0},
    {"TwoThousandLinesOneMoving", 2000, 14, 2000, 1, 3},
    {"ThreeHundredLongLines", 300, 36, 1, 25, 0},
    {"HundredLinesEveryThirdMoving", 100, 60, 3, 4, 8},
    {"FortyLinesBlockedAndFree", 40, 90, 2, 3, 60},
    // Compared at first; its first commit takes it past the most the scene compares.
    {"CommitsPastTheMostCompared", 390, 30, 1, 1, 0},
};

class SceneOnBigLevels : public ::testing::TestWithParam<GridLevel> {
 protected:
  void SetUp() override {
    input_.KeepCalls(false);
    context_.InputSource = &input_;
    context_.EndImage = Marker();
    game::InstallLevel(state_, MakeLevel(GetParam()), &input_);
  }

  platform::ScriptedInput input_;
  game::GameState state_;
  game::GameContext context_;
};

TEST_P(SceneOnBigLevels, ShowWhatAWholeRedrawShowsWithEveryLineDrawn) {
  Canvas scene_canvas, full_canvas;
  app::SetUpCanvas(scene_canvas);
  app::SetUpCanvas(full_canvas);
  app_test::Recorder scene_screen, full_screen;
  app::Scene scene;
  int frame = 0;
  for (const ScriptStep& step : kMoves) {
    input_.Queue(step);
    game::UpdateGame(state_, context_);
    scene.Render(scene_canvas, scene_screen, state_, context_.EndImage.get());
    app::RenderGame(full_canvas, full_screen, state_, context_.EndImage.get());
    ASSERT_EQ(scene_screen.Shown(), full_screen.Shown()) << "frame " << frame;
    ++frame;
  }
  // Each free line reaches some pixel within two of its fixed end, on the canvas.
  int drawn = 0, missing = 0;
  for (const auto& line : state_.Lines) {
    if (!line) continue;
    const int x = int(line->Position->X), y = int(line->Position->Y);
    const bool on_canvas = x >= 0 && x < Canvas::kWidth && y >= 0 && y < Canvas::kHeight;
    const bool zero_length =
        line->EndPosition->X == line->Position->X && line->EndPosition->Y == line->Position->Y;
    if (!on_canvas || zero_length) continue;
    bool seen = false;
    for (int v = std::max(0, y - 2); v <= std::min(Canvas::kHeight - 1, y + 2); ++v) {
      for (int u = std::max(0, x - 2); u <= std::min(Canvas::kWidth - 1, x + 2); ++u) {
        seen = seen || scene_screen.Pixel(u, v) != kWhite;
      }
    }
    ++(seen ? drawn : missing);
  }
  EXPECT_EQ(missing, 0) << "of " << drawn + missing << " lines";
  EXPECT_GT(drawn, 0);
}

void PrintTo(const GridLevel& level, std::ostream* out) {
  *out << level.name;
}

INSTANTIATE_TEST_SUITE_P(Levels, SceneOnBigLevels, ::testing::ValuesIn(kLevels),
                         [](const auto& info) { return std::string(info.param.name); });

// Levels on either side of the most elements the scene compares, one after another as the game
// loads them: each frame shows what a whole redraw shows, whichever way the scene went last.
TEST(SceneAcrossTheMostCompared, ShowsWhatAWholeRedrawShowsEachWay) {
  const int big = int(app::Scene::kMostCompared);
  const int sizes[] = {10, 10, big, big, 12, 12, big - 10, 3 * big, 5, 5};
  platform::ScriptedInput input;
  input.KeepCalls(false);
  game::GameContext context;
  context.InputSource = &input;
  context.EndImage = Marker();
  Canvas scene_canvas, full_canvas;
  app::SetUpCanvas(scene_canvas);
  app::SetUpCanvas(full_canvas);
  app_test::Recorder scene_screen, full_screen;
  app::Scene scene;
  game::GameState state;
  for (std::size_t frame = 0; frame < std::size(sizes); ++frame) {
    const int lines = sizes[frame];
    if (frame == 0 || lines != sizes[frame - 1]) {
      game::InstallLevel(state, MakeLevel({"", lines, 14, 1, 1, 0}), &input);
    }
    input.Queue({3, int(frame % 2) * 2 - 1});
    game::UpdateGame(state, context);
    scene.Render(scene_canvas, scene_screen, state, context.EndImage.get());
    app::RenderGame(full_canvas, full_screen, state, context.EndImage.get());
    ASSERT_EQ(scene_screen.Shown(), full_screen.Shown())
        << "frame " << frame << ", " << lines << " lines";
  }
}

// Changes between two frames of many lines, some of which moved, and of walls across the whole
// canvas, each crossing all the others the other way, all moved by a pixel: every pixel of an old
// or new box of a changed element is inside a box given, and the boxes together never cover more
// than the canvas, so clearing them costs no more than a whole frame.
TEST(DrawnFrameChanges, CoverEveryChangeWithinTheCanvasArea) {
  const struct {
    int lines;
    int moved;
    float longest;
    int walls;  // each way
  } cases[] = {
      {1, 1, 30, 0},      {10, 3, 600, 0},  {64, 64, 20, 0},    {200, 100, 60, 0},
      {300, 300, 640, 0}, {2000, 1, 10, 0}, {2000, 2000, 6, 0}, {5000, 40, 300, 0},
      {0, 0, 0, 24},      {4, 4, 100, 31},
  };
  std::mt19937 rng(27);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.lines << " lines, " << c.moved << " moved, " << c.walls << " walls each way");
    game::GameState state;
    state.DoneLines = std::make_shared<game::TList>();
    std::uniform_real_distribution<float> at(-10, 650), reach(-c.longest, c.longest);
    for (int i = 0; i < c.lines; ++i) {
      const float x = at(rng), y = at(rng);
      state.Lines.push_back(
          game::CreateLine(game::CopyVec({x, y}), game::CopyVec({x + reach(rng), y + reach(rng)})));
    }
    for (int i = 0; i < c.walls; ++i) {
      state.Obstacles.push_back(game::CreateObstacle(game::Vec(0, 20 * i), game::Vec(640, 14)));
      state.Obstacles.push_back(game::CreateObstacle(game::Vec(20 * i, 0), game::Vec(14, 640)));
    }
    Canvas canvas;
    app::SetUpCanvas(canvas);
    const app::DrawnFrame shown = app::DrawnFrame::Capture(canvas, state, nullptr);
    for (int i = 0; i < c.moved; ++i) {
      auto& end = *state.Lines[std::size_t(i) * state.Lines.size() / c.moved]->EndPosition;
      end = {end.X + reach(rng), end.Y + reach(rng)};
    }
    for (const auto& wall : state.Obstacles) wall->Position->X += 1;
    const app::DrawnFrame next = app::DrawnFrame::Capture(canvas, state, nullptr);
    const std::vector<Rect> changes = app::DrawnFrame::Changes(shown, next);

    std::vector<bool> covered(std::size_t(Canvas::kWidth) * Canvas::kHeight, false);
    double area = 0;
    for (const Rect& r : changes) {
      area += r.Empty() ? 0 : double(r.w) * r.h;
      const Rect in = platform::Intersect(r, Canvas::FullCanvas());
      for (int y = in.y; y < in.Bottom(); ++y) {
        for (int x = in.x; x < in.Right(); ++x) covered[std::size_t(y) * Canvas::kWidth + x] = true;
      }
    }
    EXPECT_LE(area, double(Canvas::kWidth) * Canvas::kHeight);
    EXPECT_LE(changes.size(), 64u);
    std::size_t uncovered = 0;
    for (std::size_t i = 0; i < next.Elements().size(); ++i) {
      if (shown.Elements()[i] == next.Elements()[i]) continue;
      for (const auto* frame : {&shown, &next}) {
        for (const Rect& r : frame->Boxes(frame->Elements()[i])) {
          for (int y = r.y; y < r.Bottom(); ++y) {
            for (int x = r.x; x < r.Right(); ++x) {
              uncovered += covered[std::size_t(y) * Canvas::kWidth + x] ? 0 : 1;
            }
          }
        }
      }
    }
    EXPECT_EQ(uncovered, 0u);
  }
}

}  // namespace
