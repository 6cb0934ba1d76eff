// skerrilan-frame: the picture the desktop game shows after a run of input frames, drawn by the
// game's own start-up, frame loop and scene without a window, so other front ends can be held
// to it pixel for pixel.

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/frame_loop.h"
#include "app/startup.h"
#include "game/state.h"
#include "platform/canvas.h"
#include "platform/rect.h"
#include "platform/screen.h"
#include "platform/scripted_input.h"

namespace {

constexpr const char* kUsage =
    "usage: skerrilan-frame GAME_DIR SCRIPT OUT.ppm\n"
    "Starts the game in GAME_DIR (its res/ and progress), plays SCRIPT, one frame a line\n"
    "\"DX DY [PRESSES]\" (an empty line is a still frame), then still frames until the picture\n"
    "stops changing, and writes the picture on show.\n";

// What a window would show: only the changed rectangles of each present are taken.
class ShownFrame final : public platform::Screen {
 public:
  ShownFrame() : pixels_(std::size_t(platform::Canvas::kWidth) * platform::Canvas::kHeight) {}
  void Present(const platform::Canvas& canvas, std::span<const platform::Rect> changed) override {
    ++presents_;
    constexpr int kW = platform::Canvas::kWidth;
    for (const platform::Rect& r : changed) {
      const platform::Rect in = platform::Intersect(r, platform::Canvas::FullCanvas());
      for (int y = in.y; y < in.Bottom(); ++y) {
        for (int x = in.x; x < in.Right(); ++x) pixels_[y * kW + x] = canvas.Pixel(x, y);
      }
    }
  }
  int Presents() const { return presents_; }
  bool WritePpm(const std::string& path) const {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << platform::Canvas::kWidth << ' ' << platform::Canvas::kHeight << "\n255\n";
    for (const std::uint32_t p : pixels_) {
      const char rgb[3] = {char(p >> 16 & 0xFF), char(p >> 8 & 0xFF), char(p & 0xFF)};
      out.write(rgb, 3);
    }
    return static_cast<bool>(out.flush());
  }

 private:
  std::vector<std::uint32_t> pixels_;
  int presents_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::ifstream script(argv[2]);
  if (!script) {
    std::fprintf(stderr, "skerrilan-frame: cannot read %s\n", argv[2]);
    return 1;
  }
  std::vector<platform::ScriptStep> steps;
  for (std::string line; std::getline(script, line);) {
    platform::ScriptStep step;
    std::istringstream fields(line);
    fields >> step.dx >> step.dy >> step.presses;
    steps.push_back(step);
  }
  if (chdir(argv[1]) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  platform::Canvas canvas;
  platform::ScriptedInput input;
  input.KeepCalls(false);
  ShownFrame screen;
  game::Game game;
  if (app::StartGame(game, canvas, &input) != app::kExitOk) return 1;
  app::GameLoop loop(game, input, screen, canvas);
  bool running = true;
  for (const auto& step : steps) {
    input.Queue(step);
    if (!(running = loop.Step())) break;
  }
  // A window keeps drawing after the last input, and a player or a screenshot sees the picture
  // it settles on: the first frame alone is drawn over the black of the opened window, so a
  // script that ends there would otherwise give a picture that is on show for one frame only.
  constexpr int kMostSettlingFrames = 16;
  for (int i = 0; running && i < kMostSettlingFrames; ++i) {
    const int before = screen.Presents();
    input.Queue({});
    running = loop.Step();
    if (screen.Presents() == before) break;
  }
  if (!screen.WritePpm(argv[3])) {
    std::fprintf(stderr, "skerrilan-frame: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
