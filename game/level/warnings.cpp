// The warnings about a level that loads but cannot be played as it looks.

#include "game/level/warnings.h"

#include <cmath>

#include "game/model.h"

namespace game::level {

namespace {

constexpr int kWindow = 640;

bool InWindow(std::int32_t x, std::int32_t y) {
  return x >= 0 && x < kWindow && y >= 0 && y < kWindow;
}

std::string At(std::int32_t x, std::int32_t y) {
  // Appended piece by piece: GCC 12 warns (-Wrestrict, wrongly) on "(" + std::to_string(x).
  std::string out = "(";
  out += std::to_string(x);
  out += ", ";
  out += std::to_string(y);
  out += ')';
  return out;
}

}  // namespace

std::vector<std::string> LevelWarnings(const Level& level) {
  std::vector<std::string> out;
  std::int64_t more = 0;
  // Every finding is counted, but only the first kMostWarnings are worded.
  auto say = [&](auto&& words) {
    if (out.size() < kMostWarnings) {
      out.push_back(words());
    } else {
      ++more;
    }
  };
  for (std::size_t i = 0; i < level.Starts.size(); ++i) {
    const auto& s = level.Starts[i];
    if (!InWindow(s.X, s.Y)) {
      say([&] {
        return "start " + std::to_string(i + 1) + " at " + At(s.X, s.Y) + " is outside the window";
      });
    }
  }
  for (std::size_t i = 0; i < level.Ends.size(); ++i) {
    const auto& e = level.Ends[i];
    if (!InWindow(e.X, e.Y)) {
      say([&] {
        return "end " + std::to_string(i + 1) + " at " + At(e.X, e.Y) + " is outside the window";
      });
    }
  }
  // A free end within reach of two ends counts two contacts; once the contacts outnumber the
  // lines the level can never be left.
  const double reach = 2.0 * game::EndRadius;
  for (std::size_t i = 0; i < level.Ends.size(); ++i) {
    for (std::size_t j = i + 1; j < level.Ends.size(); ++j) {
      const double d = std::hypot(double(level.Ends[i].X) - level.Ends[j].X,
                                  double(level.Ends[i].Y) - level.Ends[j].Y);
      if (d <= reach) {
        say([&] {
          return "ends " + std::to_string(i + 1) + " and " + std::to_string(j + 1) + " are " +
                 std::to_string(static_cast<int>(std::lround(d))) +
                 " px apart: one line can reach both, which can lock the level; keep them "
                 "more than " +
                 std::to_string(static_cast<int>(reach)) + " px apart";
        });
      }
    }
  }
  if (more > 0) out.push_back("and " + std::to_string(more) + " more like these");
  return out;
}

}  // namespace game::level
