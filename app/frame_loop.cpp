#include "app/frame_loop.h"

#include "app/scene.h"
#include "game/files.h"
#include "game/model.h"
#include "game/rules.h"
#include "platform/input.h"

namespace app {

int FrameLoop(platform::Input& input, platform::Screen& screen, platform::Canvas& canvas,
              const std::function<void()>& wait) {
  for (;;) {
    if (input.KeyHits(platform::kKeyEscape) != 0) break;
    if (input.CloseRequested() != 0) break;
    game::UpdateGame();
    // The broken file has been reported and the progress already holds its number; the state
    // left behind is the previous level's, so stop rather than play on in it.
    if (game::BrokenLevel != 0) return kExitBrokenLevel;
    game::RenderGame(canvas, screen);
    wait();
  }
  game::SaveProgress();
  return kExitOk;
}

}  // namespace app
