// The scene on the biggest levels: thousands of lines moving at once, or one among thousands
// standing still. The boxes it redraws must give the picture a whole redraw gives, and stay
// within a whole frame's clearing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "app/scene.h"
#include "game/files.h"
#include "game/level/level.h"
#include "game/model.h"
#include "game/rules.h"
#include "game/state.h"
#include "game/storage.h"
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
    // Compared, and kept so by its commits: the committed segments are drawn under the free ones.
    {"CommitsOnTheMostCompared", 390, 30, 1, 1, 0},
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

// A screen that keeps the picture, as Recorder does, and the area the last present brought.
class AreaRecorder final : public platform::Screen {
 public:
  void Present(const Canvas& canvas, std::span<const Rect> changed) override {
    shown.Present(canvas, changed);
    area = 0;
    for (const Rect& r : changed) {
      const Rect in = platform::Intersect(r, Canvas::FullCanvas());
      area += in.Empty() ? 0 : std::int64_t(in.w) * in.h;
    }
  }
  app_test::Recorder shown;
  std::int64_t area = 0;
};

// What a step of play does to the game before its frame.
enum class Act { kPlay, kKeep, kUndo, kRedo, kRestart, kLevelTwo, kWider, kBackground, kImage };
// What the step's present must bring: anything, less than a quarter of the canvas, all of it.
enum class Brings { kAny, kPart, kWhole };

struct PlayStep {
  const char* what;
  Act act;
  ScriptStep input;
  int repeat = 1;  // the motion turns back on every second time, so the lines stay near
  bool asked = false;
  Brings brings = Brings::kAny;
  // After the step, when not -1: the committed segments, and the ends reached.
  int committed = -1;
  int fins = -1;
};

// Level 1 has more free lines than the scene compares; level 2 two lines, one following the
// pointer, one twice as far, a wall across the window beside them and an end for each; no level 3.
game::MemoryStorage TwoLevels() {
  game::level::Level big = MakeLevel({"", 450, 14, 1, 1, 0});
  big.Obstacles = {{300, 500, 30, 20}};
  game::level::Level small;
  small.Starts = {{100, 100, 1, 1}, {100, 300, 2, 2}};
  small.Ends = {{140, 130}, {200, 400}};
  small.Obstacles = {{250, 0, 20, 640}};
  game::MemoryStorage storage;
  for (auto* level : {&big, &small}) level->Header = game::level::NaturalCounts(*level);
  storage.PutLevel(1, game::level::EncodeLevel(big));
  storage.PutLevel(2, game::level::EncodeLevel(small));
  return storage;
}

const PlayStep kPlay[] = {
    {"the first frame, over the canvas as it came", Act::kPlay, {0, 0}},
    {"450 lines move", Act::kPlay, {4, 2}, 1, false, Brings::kWhole},
    {"a click commits a segment of each", Act::kPlay, {0, 0, 1}, 1, false, Brings::kWhole, 450},
    {"they move on", Act::kPlay, {-3, 5}},
    {"a second click", Act::kPlay, {0, 0, 1}, 1, false, Brings::kAny, 900},
    {"kept for an undo", Act::kKeep, {6, -2}},
    {"a third click", Act::kPlay, {0, 0, 1}, 1, false, Brings::kAny, 1350},
    {"undone: the list of two clicks again", Act::kUndo, {0, 0}, 1, false, Brings::kAny, 900},
    {"another third click, elsewhere", Act::kPlay, {-7, 4, 1}, 1, false, Brings::kAny, 1350},
    {"redone: another list as long", Act::kRedo, {0, 0}, 1, false, Brings::kAny, 1350},
    {"wider lines", Act::kWider, {1, 0}},
    {"another background", Act::kBackground, {-1, 0}},
    {"another end image", Act::kImage, {0, 1}},
    {"a hint asked over the layer", Act::kPlay, {1, 1}, 1, true},
    {"the level started again", Act::kRestart, {0, 0}, 1, false, Brings::kAny, 0},
    {"its lines move", Act::kPlay, {2, 2}},
    {"the small level chosen", Act::kLevelTwo, {0, 0}},
    {"its lines move", Act::kPlay, {8, 4}, 1, false, Brings::kPart},
    {"a click", Act::kPlay, {0, 0, 1}, 1, false, Brings::kAny, 2},
    {"on, and a second click", Act::kPlay, {12, 6, 1}, 1, false, Brings::kAny, 4},
    // More committed segments than the scene compares elements.
    {"220 clicks more", Act::kPlay, {3, 1, 1}, 220, false, Brings::kAny, 444},
    {"a move draws only around the lines", Act::kPlay, {3, 1}, 1, false, Brings::kPart},
    {"and back", Act::kPlay, {-3, -1}, 1, true, Brings::kPart},
    {"a click adds to the layer", Act::kPlay, {0, 0, 1}, 1, false, Brings::kPart, 446, 0},
    {"kept for an undo", Act::kKeep, {20, 20}},
    {"a click reaches an end", Act::kPlay, {0, 0, 1}, 1, false, Brings::kAny, 448, 1},
    {"the ends drawn with the first image again", Act::kImage, {0, 0}},
    {"undone: the end open again", Act::kUndo, {0, 0}, 1, false, Brings::kAny, 446, 0},
    {"redone", Act::kRedo, {0, 0}, 1, false, Brings::kAny, 448, 1},
    {"the second line onto its end", Act::kPlay, {10, 20}},
    {"through the wall", Act::kPlay, {120, 0}},
    {"a click the wall blocks", Act::kPlay, {0, 0, 1}, 1, false, Brings::kAny, 448},
    {"back", Act::kPlay, {-120, 0}, 1, true},
    {"a click reaches the second end", Act::kPlay, {0, 0, 1}, 1, false, Brings::kAny, 449, 2},
    {"undone: both lines into the wall", Act::kUndo, {150, 0}, 1, false, Brings::kAny, 446, 0},
    // No free line is drawn over the layer, so its colour is the one left.
    {"redone: no free line left", Act::kRedo, {0, 0}, 1, false, Brings::kAny, 449, 2},
    {"a click leaves the level: the closing word", Act::kPlay, {0, 0, 1}},
    {"the closing word stays", Act::kPlay, {5, 5}},
};

// Played by the rules from a level of many lines to a small one and on to the closing word, the
// scene shows, frame after frame, what a whole drawing of the frame on a cleared canvas shows,
// and leaves the canvas with the colour that drawing leaves, which the closing word takes.
TEST(SceneLayer, ShowsWhatAWholeDrawingShowsThroughCommitsUndoRestartAndLevels) {
  game::MemoryStorage storage = TwoLevels();
  platform::ScriptedInput input;
  input.KeepCalls(false);
  game::GameState state;
  game::GameContext context;
  context.InputSource = &input;
  context.StorageSource = &storage;
  context.EndImage = Marker();
  state.Level = 1;
  ASSERT_EQ(game::LoadLevel(state, context, state.Level), game::kLevelLoaded);
  Canvas scene_canvas, full_canvas;
  app::SetUpCanvas(scene_canvas);
  app::SetUpCanvas(full_canvas);
  AreaRecorder scene_screen;
  app_test::Recorder full_screen;
  app::Scene scene;
  game::GameState kept, before_undo;
  const app::Asked hint{{{150, 150}, {-3, 320}}, "Hint: here"};
  std::shared_ptr<platform::Image> other = Marker();
  other->Width = other->Height = 15;
  other->Pixels.assign(15 * 15, 0xFF8080FFu);
  std::shared_ptr<const platform::Image> other_image = other;
  for (const PlayStep& step : kPlay) {
    for (int r = 0; r < step.repeat; ++r) {
      SCOPED_TRACE(testing::Message() << step.what << " (" << r << ")");
      switch (step.act) {
        case Act::kPlay:
          break;
        case Act::kKeep:
          kept = state;
          break;
        case Act::kUndo:
          before_undo = state;
          state = kept;
          break;
        case Act::kRedo:
          state = before_undo;
          break;
        case Act::kRestart:
          ASSERT_EQ(game::LoadLevel(state, context, state.Level), game::kLevelLoaded);
          break;
        case Act::kWider:
          for (Canvas* c : {&scene_canvas, &full_canvas}) c->SetLineWidth(3.0f);
          break;
        case Act::kBackground:
          for (Canvas* c : {&scene_canvas, &full_canvas}) c->SetClearColor(250, 240, 230);
          break;
        case Act::kImage:
          std::swap(context.EndImage, other_image);
          break;
        case Act::kLevelTwo:
          state.Level = 2;
          ASSERT_EQ(game::LoadLevel(state, context, state.Level), game::kLevelLoaded);
          break;
      }
      const int turn = r % 2 ? -1 : 1;
      input.Queue({step.input.dx * turn, step.input.dy * turn, step.input.presses});
      game::UpdateGame(state, context);
      const app::Asked& asked = step.asked ? hint : app::Asked{};
      scene.Render(scene_canvas, scene_screen, state, context.EndImage.get(), asked);
      // The first frame over the canvas as it came, every later one over a cleared canvas.
      if (full_screen.presents > 0) full_canvas.Cls();
      app::DrawGame(full_canvas, state, context.EndImage.get(), asked);
      full_screen.PresentAll(full_canvas);
      ASSERT_EQ(scene_screen.shown.Picture(), full_screen.Picture());
      ASSERT_EQ(scene_canvas.Color(), full_canvas.Color());
      if (r + 1 < step.repeat) continue;
      if (step.committed >= 0) {
        EXPECT_EQ(state.DoneLines->size(), std::size_t(step.committed));
      }
      if (step.fins >= 0) {
        EXPECT_EQ(std::count_if(state.Ends.begin(), state.Ends.end(),
                                [](const auto& end) { return end && end->fin != 0; }),
                  step.fins);
      }
      const std::int64_t whole = std::int64_t(Canvas::kWidth) * Canvas::kHeight;
      if (step.brings == Brings::kPart) {
        EXPECT_LT(scene_screen.area, whole / 4);
      } else if (step.brings == Brings::kWhole) {
        EXPECT_EQ(scene_screen.area, whole);
      }
    }
  }
  // The script did what its steps say.
  EXPECT_EQ(state.Finished, 1);
}

}  // namespace
