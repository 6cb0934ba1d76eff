// The frame loop leaves out frames whose drawn state has not changed. What the screen shows after
// every frame must still be exactly what drawing every frame would show: through motion and
// stillness, a blocked segment, commits, a level change and the closing word.

#include <cstdint>
#include <filesystem>
#include <functional>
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

namespace {

namespace fs = std::filesystem;
using platform::ScriptStep;

// Keeps what would be on show, as a screen that trusts the changed rectangles does: only the
// pixels inside them are taken from a present, so a rectangle too small shows a stale picture.
class Recorder final : public platform::Screen {
 public:
  void Present(const platform::Canvas& canvas, std::span<const platform::Rect> changed) override {
    constexpr int kW = platform::Canvas::kWidth;
    shown_.resize(std::size_t(kW) * platform::Canvas::kHeight);
    for (const platform::Rect& r : changed) {
      const platform::Rect in = platform::Intersect(r, platform::Canvas::FullCanvas());
      for (int y = in.y; y < in.Bottom(); ++y) {
        std::copy_n(canvas.Pixels() + y * kW + in.x, in.w, shown_.begin() + y * kW + in.x);
      }
    }
    ++presents;
  }
  std::size_t Shown() const {
    return std::hash<std::string_view>{}(std::string_view(
        reinterpret_cast<const char*>(shown_.data()), shown_.size() * sizeof(shown_[0])));
  }
  int presents = 0;

 private:
  std::vector<std::uint32_t> shown_;
};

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
    game::ResetState();
    input.KeepCalls(false);
    const auto& levels = GetParam().levels;
    WriteProgress(game_test::LittleEndian({levels.empty() ? 1 : levels.front()}));
    const std::string end_image = std::string(SKERRILAN_SOURCE_DIR) + "/res/gfx/end.png";
    std::string error;
    ASSERT_TRUE(platform::LoadImage(end_image, true, &error)) << error;
    ASSERT_EQ(app::StartGame(canvas, &input, end_image), app::kExitOk);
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
      game::UpdateGame();
      app::RenderGame(canvas, screen);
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
  ASSERT_EQ(app::FrameLoop(input, screen, canvas, wait), app::kExitOk);
  ASSERT_EQ(shown.size(), frames);
  for (std::size_t i = 0; i < frames; ++i) EXPECT_EQ(shown[i], expected[i]) << "frame " << i;
  EXPECT_LT(screen.presents, int(frames)) << "no unchanged frame was left out";
}

INSTANTIATE_TEST_SUITE_P(Scripts, FrameLoopSkip, ::testing::ValuesIn(kScripts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
