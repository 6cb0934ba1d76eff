// Start-up once a window exists, and the disc that stands in for a missing end image.

#include "app/startup.h"

#include <cstdio>

#include "app/frame_loop.h"
#include "app/scene.h"
#include "game/files.h"
#include "game/model.h"
#include "game/state.h"
#include "platform/canvas.h"
#include "platform/image.h"

namespace app {

std::shared_ptr<platform::Image> MakeDiscMarker() {
  constexpr int kRadius = 10;
  constexpr int kSize = 2 * kRadius + 1;
  auto image = std::make_shared<platform::Image>();
  image->Width = image->Height = kSize;
  image->HandleX = image->HandleY = kSize * 0.5f;
  image->Pixels.resize(kSize * kSize);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const int dx = x - kRadius, dy = y - kRadius;
      image->Pixels[y * kSize + x] = dx * dx + dy * dy <= kRadius * kRadius ? 0xFFFFFFFF : 0;
    }
  }
  return image;
}

int StartGame(game::Game& game, platform::Canvas& canvas, platform::Input* input,
              const std::string& end_image_path) {
  game::GameContext& context = game.Context;
  SetUpCanvas(canvas);
  constexpr bool kAutoMidHandle = true;
  std::string error;
  context.EndImage = platform::LoadImage(end_image_path, kAutoMidHandle, &error);
  if (!context.EndImage) {
    std::fprintf(stderr, "skerrilan: warning: %s; ends are drawn as plain discs\n", error.c_str());
    context.EndImage = MakeDiscMarker();
  }
  context.InputSource = input;
  game::LoadProgress(game.State, context);
  if (game::LoadLevel(game.State, context, game.State.Level) == game::kLevelBroken) {
    return kExitBrokenLevel;
  }
  // No colour has been set yet, and the default white would vanish on the white background.
  if (game.State.Finished != 0) canvas.SetColor(64, 64, 64);
  return kExitOk;
}

}  // namespace app
