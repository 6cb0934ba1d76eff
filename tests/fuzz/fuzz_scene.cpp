// Any bytes as a level (its file or its code) and a few frames of pointer motion and clicks:
// each frame goes through the scene, which redraws and presents only the boxes that changed, and
// after the last one the screen must show exactly what a whole redraw of that frame shows.
//
// The input: a byte whose lowest bit says code (1) or file (0), a byte giving the frames (1 to 8),
// three bytes a frame (x and y motion as signed bytes, then a shift of both and the clicks), and
// the level's bytes or code after them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../app/shown_screen.h"
#include "app/scene.h"
#include "game/files.h"
#include "game/level/level_code.h"
#include "game/model.h"
#include "game/rules.h"
#include "game/state.h"
#include "game/storage.h"
#include "platform/canvas.h"
#include "platform/image.h"
#include "platform/scripted_input.h"
#include "played_game.h"

namespace {

platform::Canvas* scene_canvas = nullptr;
platform::Canvas* whole_canvas = nullptr;
// Kept between inputs: the first frame of each is presented whole, so nothing of the last shows.
app_test::Recorder* screen = nullptr;
std::shared_ptr<platform::Image> marker;

// A fresh canvas's state, cleared to white, without a fresh canvas's allocation.
void Fresh(platform::Canvas& canvas) {
  canvas.ResetClip();
  canvas.SetColor(255, 255, 255);
  app::SetUpCanvas(canvas);
  canvas.Cls();
}

void SetColor(platform::Canvas& canvas, std::uint32_t rgb) {
  canvas.SetColor(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  scene_canvas = new platform::Canvas();
  whole_canvas = new platform::Canvas();
  screen = new app_test::Recorder();
  marker = fuzz::Marker(5);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool as_code = (data[0] & 1) != 0;
  const std::size_t frames = 1 + data[1] % 8;
  const std::size_t head = 2 + 3 * frames;
  if (size < head) return 0;
  std::vector<platform::ScriptStep> steps;
  for (std::size_t i = 0; i < frames; ++i) {
    const std::uint8_t* s = data + 2 + 3 * i;
    const int shift = s[2] & 15;
    steps.push_back({int(std::int8_t(s[0])) * (1 << shift), int(std::int8_t(s[1])) * (1 << shift),
                     s[2] >> 4 & 3});
  }
  std::string bytes(reinterpret_cast<const char*>(data + head), size - head);
  if (as_code) {
    std::string problem;
    std::optional<std::string> decoded = game::level::DecodeLevelCode(bytes, &problem);
    if (!decoded) {
      if (problem.empty()) __builtin_trap();
      return 0;
    }
    bytes = std::move(*decoded);
  }

  game::SingleLevelStorage storage(std::move(bytes), "the fuzzed level");
  fuzz::PlayedGame play(&storage);
  if (play.LoadFirstLevel(marker)) {
    Fresh(*scene_canvas);
    app::Scene scene;
    std::uint32_t color_before_last = 0;
    for (const auto& step : steps) {
      play.Play(step);
      color_before_last = scene_canvas->Color();
      scene.Render(*scene_canvas, *screen, play.state, marker.get());
    }
    // The last frame drawn whole, from the colour the scene's canvas held before it.
    Fresh(*whole_canvas);
    SetColor(*whole_canvas, color_before_last);
    app::DrawGame(*whole_canvas, play.state, marker.get());
    const auto& shown = screen->Picture();
    if (!shown.empty() && !std::equal(shown.begin(), shown.end(), whole_canvas->Pixels())) {
      __builtin_trap();
    }
  }
  return 0;
}
