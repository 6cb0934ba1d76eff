#pragma once

// Sixteen lines, each with an end of its own that it reaches at a pointer position of its own,
// and small walls everywhere: the finished lines' combinations are far too many to search, so
// the solver runs for seconds, to its bounds.

#include <cstdint>
#include <string>

namespace game_test {

inline std::string CrowdedLevelText(int walls, std::uint32_t seed = 7) {
  std::string text;
  auto next = [&](int span) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 8) % std::uint32_t(span));
  };
  const char* factors[] = {"1 1", "-1 1", "1 -1", "-1 -1"};
  for (int i = 0; i < 16; ++i) {
    text += "start " + std::to_string(40 + 36 * i) + " 320 " + factors[i % 4] + "\n";
  }
  for (int i = 0; i < 16; ++i) {
    // Drawn in this order, the y first, so that other languages can make the same level.
    const int dy = next(500), dx = next(300);
    text += "end " + std::to_string(40 + 36 * i + dx - 150) + " " + std::to_string(320 + dy - 250) +
            "\n";
  }
  for (int i = 0; i < walls; ++i) {
    text += "obstacle " + std::to_string(next(640)) + " " + std::to_string(next(640)) + " 5 5\n";
  }
  return text;
}

}  // namespace game_test
