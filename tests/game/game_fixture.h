#pragma once

// A scratch working directory with res/lvl in it, a game of its own and a scripted mouse, so
// each test sees the files and state of its own run only.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "game/model.h"
#include "game/state.h"
#include "platform/scripted_input.h"

namespace game_test {

namespace fs = std::filesystem;

inline std::string LittleEndian(const std::vector<std::int32_t>& values) {
  std::string bytes;
  for (std::int32_t v : values) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(u >> shift));
  }
  return bytes;
}

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class GameDir : public ::testing::Test {
 protected:
  void SetUp() override {
    old_dir_ = fs::current_path();
    // A fresh name of its own, as mkdtemp gives, on every system.
    std::random_device random;
    do {
      dir_ = ScratchRoot() / ("skerrilan-game-" + std::to_string(random()));
    } while (!fs::create_directory(dir_));
    fs::create_directories(dir_ / "res" / "lvl");
    fs::current_path(dir_);
    context.InputSource = &input;
  }
  void TearDown() override {
    if (dir_.empty()) return;  // skipped before it was made
    fs::current_path(old_dir_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // A level file from its values, counts first.
  void WriteLevel(std::int32_t n, const std::vector<std::int32_t>& values,
                  const std::string& extra = "") {
    WriteBytes(LevelFilePath(n), LittleEndian(values) + extra);
  }
  static fs::path LevelFilePath(std::int32_t n) {
    return fs::path("res") / "lvl" / (std::to_string(n) + ".lvl");
  }
  void WriteProgress(const std::string& bytes) { WriteBytes("progress", bytes); }
  // The stored level number, or nothing when the file is absent or not four bytes.
  std::optional<std::int32_t> StoredProgress() const {
    const std::string b = ReadBytes("progress");
    if (!fs::exists("progress") || b.size() != 4) return std::nullopt;
    std::uint32_t u = 0;
    for (int i = 3; i >= 0; --i) u = u << 8 | static_cast<unsigned char>(b[i]);
    return static_cast<std::int32_t>(u);
  }

  // Where the scratch directory is made.
  virtual fs::path ScratchRoot() const { return fs::temp_directory_path(); }

  platform::ScriptedInput input;
  // The game under test: its state and what it runs with, the scripted input.
  game::Game run;
  game::GameState& state = run.State;
  game::GameContext& context = run.Context;
  fs::path dir_;

 private:
  fs::path old_dir_;
};

}  // namespace game_test
