// Any bytes as res/lvl/1.lvl: the load either refuses the file or gives a level that a few frames
// of play and drawing can run on, factors, far free ends and all.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>

#include "app/scene.h"
#include "game/files.h"
#include "game/model.h"
#include "game/rules.h"
#include "game/state.h"
#include "platform/canvas.h"
#include "platform/image.h"
#include "platform/screen.h"
#include "platform/scripted_input.h"
#include "played_game.h"
#include "scratch_dir.h"

namespace {

platform::Canvas* canvas = nullptr;
std::shared_ptr<platform::Image> marker;

// Small and large moves, clicks among them, a double press: enough to commit, block and finish.
constexpr platform::ScriptStep kScript[] = {
    {0, 0, 1, 0, false},       {37, -23, 0, 0, false}, {5, 5, 1, 0, false},
    {-300, 1000, 1, 0, false}, {0, 0, 2, 0, false},    {100000, -100000, 1, 0, false},
    {1, 1, 1, 0, false},
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::EnterScratchDir(argc, argv);
  canvas = new platform::Canvas();
  app::SetUpCanvas(*canvas);
  marker = fuzz::Marker(3);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::WriteFile("res/lvl/1.lvl", data, size);
  fuzz::PlayedGame play;
  if (play.LoadFirstLevel(marker)) {
    platform::NullScreen screen;
    // Drawing a frame costs far more than playing one, so each input draws two of its frames:
    // the last, and one its length picks. Over the corpus every frame of the script is drawn.
    constexpr std::size_t kSteps = std::size(kScript);
    const std::size_t picked = size % kSteps;
    for (std::size_t i = 0; i < kSteps; ++i) {
      play.Play(kScript[i]);
      if (i == picked || i == kSteps - 1)
        app::RenderGame(*canvas, screen, play.state, marker.get());
    }
  }
  return 0;
}
