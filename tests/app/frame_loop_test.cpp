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
#include "game/files.h"
#include "game/model.h"
#include "game/rules.h"
#include "platform/canvas.h"
#include "platform/image.h"
#include "platform/screen.h"

namespace {

namespace fs = std::filesystem;
using platform::ScriptStep;

// Keeps what would be on show: the last frame presented.
class Recorder final : public platform::Screen {
 public:
  void Present(const platform::Canvas& canvas, std::span<const platform::Rect>) override {
    shown_ = std::string_view(
        reinterpret_cast<const char*>(canvas.Pixels()),
        sizeof(std::uint32_t) * platform::Canvas::kWidth * platform::Canvas::kHeight);
    ++presents;
  }
  std::size_t Shown() const { return std::hash<std::string>{}(shown_); }
  int presents = 0;

 private:
  std::string shown_;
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
    game::InputSource = &input;
    input.KeepCalls(false);
    std::string error;
    game::EndImage =
        platform::LoadImage(std::string(SKERRILAN_SOURCE_DIR) + "/res/gfx/end.png", true, &error);
    ASSERT_TRUE(game::EndImage) << error;
    canvas.SetClearColor(255, 255, 255);
    canvas.SetLineWidth(2.0f);
    const auto& levels = GetParam().levels;
    WriteProgress(game_test::LittleEndian({levels.empty() ? 1 : levels.front()}));
    game::LoadProgress();
    ASSERT_NE(game::LoadLevel(game::Level), game::kLevelBroken);
    // As start-up does: the default white would vanish on the white background.
    if (game::Finished != 0) canvas.SetColor(64, 64, 64);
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
      game::RenderGame(canvas, screen);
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
