#pragma once

// The shipped levels as the tests read them from the checkout: their numbers, files and
// solutions.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/solver/script.h"

namespace game_test {

inline const std::filesystem::path kLevelDir =
    std::filesystem::path(SKERRILAN_SOURCE_DIR) / "res" / "lvl";

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Level numbers that have a file, in order.
inline std::vector<int> ShippedNumbers() {
  std::vector<int> numbers;
  for (const auto& entry : std::filesystem::directory_iterator(kLevelDir)) {
    if (entry.path().extension() == ".lvl") numbers.push_back(std::stoi(entry.path().stem()));
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

// Level n's bytes as shipped.
inline std::string ShippedLevel(int n) {
  return ReadText(kLevelDir / (std::to_string(n) + ".lvl"));
}

// The solution shipped beside level n.
inline std::vector<game::solver::Frame> Solution(int n) {
  const auto path = kLevelDir / (std::to_string(n) + ".solution");
  std::string error;
  auto frames = game::solver::ParseScript(ReadText(path), path.string(), &error);
  EXPECT_TRUE(frames) << error;
  return frames.value_or(std::vector<game::solver::Frame>{});
}

}  // namespace game_test
