#include "app/frame_loop.h"

#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

#include "app/scene.h"
#include "game/files.h"
#include "game/model.h"
#include "game/rules.h"
#include "platform/canvas.h"
#include "platform/input.h"

namespace app {

namespace {

// Everything RenderGame reads, value for value, drawing state included (the closing word takes
// the colour in force). While it stays the same, the frame would be pixel for pixel the one
// already presented; most frames of a puzzle are, and drawing one costs more than all the rest.
class DrawnState {
 public:
  // Captures the state; true when it equals the one captured before.
  bool Unchanged(const platform::Canvas& canvas) {
    next_.clear();
    // The first frame is drawn over the canvas as it came, every later one over a cleared one.
    Add(std::uint32_t(valid_ ? 1 : 0));
    Add(std::uint32_t(game::Finished));
    Add(canvas.Color());
    Add(canvas.ClearColor());
    Add(canvas.LineWidth());
    const auto image = reinterpret_cast<std::uintptr_t>(game::EndImage.get());
    Add(std::uint32_t(image));
    Add(std::uint32_t(std::uint64_t(image) >> 32));
    Add(std::uint32_t(game::Ends.size()));
    for (const auto& end : game::Ends) {
      Add(std::uint32_t(end ? 1 : 0));
      if (end) Add(*end->Position), Add(std::uint32_t(end->fin));
    }
    Add(std::uint32_t(game::Obstacles.size()));
    for (const auto& o : game::Obstacles) {
      Add(std::uint32_t(o ? 1 : 0));
      if (o) Add(*o->Position), Add(*o->Size);
    }
    Add(std::uint32_t(game::DoneLines ? game::DoneLines->size() : 0));
    if (game::DoneLines) {
      for (const auto& line : *game::DoneLines) Add(*line);
    }
    Add(std::uint32_t(game::Lines.size()));
    for (const auto& line : game::Lines) {
      Add(std::uint32_t(line ? 1 : 0));
      if (line) Add(*line);
    }
    const bool same = valid_ && next_ == last_;
    std::swap(next_, last_);
    valid_ = true;
    return same;
  }

 private:
  void Add(std::uint32_t v) { next_.push_back(v); }
  // Bits, not values: NaN equals itself here, and -0 differs from 0 as a drawing might.
  void Add(float f) { next_.push_back(std::bit_cast<std::uint32_t>(f)); }
  void Add(const game::TVector& v) { Add(v.X), Add(v.Y); }
  void Add(const game::TLine& line) {
    Add(*line.Position), Add(*line.EndPosition), Add(std::uint32_t(line.err));
  }

  std::vector<std::uint32_t> last_, next_;
  bool valid_ = false;
};

}  // namespace

int FrameLoop(platform::Input& input, platform::Screen& screen, platform::Canvas& canvas,
              const std::function<void()>& wait) {
  DrawnState drawn;
  for (;;) {
    if (input.KeyHits(platform::kKeyEscape) != 0) break;
    if (input.CloseRequested() != 0) break;
    game::UpdateGame();
    // The broken file has been reported and the progress already holds its number; the state
    // left behind is the previous level's, so stop rather than play on in it.
    if (game::BrokenLevel != 0) return kExitBrokenLevel;
    // An unchanged frame is neither drawn nor presented again: the screen still shows it, and
    // repaints it whenever the window system asks. The canvas stays cleared for the next one.
    if (!drawn.Unchanged(canvas)) game::RenderGame(canvas, screen);
    wait();
  }
  game::SaveProgress();
  return kExitOk;
}

}  // namespace app
