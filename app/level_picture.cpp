// A level's picture through the game's own scene code.

#include "app/level_picture.h"

#include "app/scene.h"
#include "game/solver/solver.h"
#include "game/state.h"
#include "platform/canvas.h"
#include "platform/image.h"
#include "platform/screen.h"

namespace app {

namespace {

// RenderGame clears the canvas after presenting it, so the picture is taken at the present.
class CaptureScreen final : public platform::Screen {
 public:
  void Present(const platform::Canvas& canvas, std::span<const platform::Rect>) override {
    pixels_.assign(canvas.Pixels(),
                   canvas.Pixels() + platform::Canvas::kWidth * platform::Canvas::kHeight);
  }
  std::vector<std::uint32_t>& Pixels() { return pixels_; }

 private:
  std::vector<std::uint32_t> pixels_;
};

}  // namespace

std::optional<std::vector<std::uint32_t>> LevelPicture(
    const game::level::Level& level, const std::vector<game::solver::Frame>* solution,
    std::shared_ptr<const platform::Image> end_image, std::string* error) {
  game::GameState state;
  if (solution) {
    auto played = game::solver::Replay(level, *solution, true);
    if (!played.Problem.empty()) {
      *error = "the solution does not play: " + played.Problem;
      return std::nullopt;
    }
    state = std::move(played.State);
  } else if (!game::solver::InstallLevel(state, level)) {
    *error = "the game refuses the level: its counts announce more records than it has";
    return std::nullopt;
  }

  // The settings start-up makes; drawn as any frame after the first, on white.
  platform::Canvas canvas;
  SetUpCanvas(canvas);
  canvas.Cls();
  CaptureScreen screen;
  RenderGame(canvas, screen, state, end_image.get());
  return std::move(screen.Pixels());
}

}  // namespace app
