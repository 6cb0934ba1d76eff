// Which lines can never reach an end, proven from the rules: a factor of 0 pins a coordinate.

#include "game/solver/reach.h"

#include <cmath>
#include <string>

#include "game/model.h"
#include "game/rules.h"

namespace game::solver {

namespace {

// As the game installs a level: its whole-number coordinates as floats.
float At(std::int32_t v) {
  return static_cast<float>(v);
}

}  // namespace

std::vector<UnreachedLine> LinesReachingNoEnd(const game::level::Level& level) {
  std::vector<UnreachedLine> out;
  if (level.Starts.empty()) return out;
  if (level.Ends.empty()) {
    out.push_back({0, "the level has no end"});
    return out;
  }
  const auto reach = static_cast<float>(game::EndRadius);
  for (std::size_t i = 0; i < level.Starts.size(); ++i) {
    const game::level::Start& s = level.Starts[i];
    if (s.FX != 0 && s.FY != 0) continue;
    bool reached = false;
    for (const game::level::End& e : level.Ends) {
      // Along a factor of 0 the free end stays at the start's coordinate; along the other axis
      // it may go anywhere, so the end is as near as its distance across.
      const TVector end{At(e.X), At(e.Y)};
      const TVector nearest{s.FX == 0 ? At(s.X) : end.X, s.FY == 0 ? At(s.Y) : end.Y};
      if (InRadius(nearest, end, reach) == 1) {
        reached = true;
        break;
      }
    }
    if (reached) continue;
    const std::string within = "no end is within " + std::to_string(game::EndRadius) + " px of ";
    std::string why;
    if (s.FX == 0 && s.FY == 0) {
      why = "it never moves (factors 0, 0), and " + within + "its start";
    } else if (s.FX == 0) {
      why = "it moves only up and down (factor 0 across), and " + within + "its column, x " +
            std::to_string(s.X);
    } else {
      why = "it moves only across (factor 0 up and down), and " + within + "its row, y " +
            std::to_string(s.Y);
    }
    out.push_back({static_cast<int>(i) + 1, why});
  }
  return out;
}

}  // namespace game::solver
