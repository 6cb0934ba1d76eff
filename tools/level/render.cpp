/*
 * Renders a level to a PNG by loading the end-marker image, then either replaying a solution or
 * installing the level bare, and drawing one frame through the game's own set-up and render code.
 * CaptureScreen copies each presented canvas, and that copy is what gets written. The end image is
 * held in a game global only while the frame is drawn.
 */
#include "tools/level/render.h"

#include "app/scene.h"
#include "game/model.h"
#include "platform/canvas.h"
#include "platform/image.h"
#include "platform/screen.h"
#include "tools/common/png_write.h"
#include "tools/solver/solver.h"

namespace levels {

namespace {

// RenderGame clears the canvas after presenting it, so the picture is taken at the present.
class CaptureScreen final : public platform::Screen {
 public:
  void Present(const platform::Canvas& canvas, std::span<const platform::Rect>) override {
    // Each Present replaces the previous copy of kWidth times kHeight pixels, so the last frame
    // presented is the one written.
    pixels_.assign(canvas.Pixels(),
                   canvas.Pixels() + platform::Canvas::kWidth * platform::Canvas::kHeight);
  }
  const std::vector<std::uint32_t>& Pixels() const { return pixels_; }

 private:
  std::vector<std::uint32_t> pixels_;
};

}  // namespace

bool RenderLevelPng(const LevelData& level, const std::vector<solver::Frame>* solution,
                    const std::string& end_image_path, const std::string& out_path,
                    std::string* error) {
  std::string image_error;
  auto image = platform::LoadImage(end_image_path, true, &image_error);
  if (!image) {
    *error = image_error.empty() ? end_image_path + ": cannot load the end marker" : image_error;
    return false;
  }
  if (solution) {
    const auto played = solver::Replay(level, *solution, true);
    if (!played.Problem.empty()) {
      *error = "the solution does not play: " + played.Problem;
      return false;
    }
  } else {
    solver::InstallLevel(level);
  }
  game::EndImage = std::move(image);

  // The settings start-up makes; drawn as any frame after the first, on white.
  platform::Canvas canvas;
  app::SetUpCanvas(canvas);
  canvas.Cls();
  CaptureScreen screen;
  app::RenderGame(canvas, screen);
  // Reset before writing, so the loaded image is not left in the global after this call.
  game::EndImage.reset();
  return tools::WritePngRgb(out_path, platform::Canvas::kWidth, platform::Canvas::kHeight,
                            screen.Pixels().data(), error);
}

}  // namespace levels
