// Any bytes as the progress file: the load gives a level number, and saving it again gives a
// file of exactly four bytes that loads as the same number.

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "game/file_storage.h"
#include "game/files.h"
#include "game/model.h"
#include "game/state.h"
#include "scratch_dir.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::EnterScratchDir(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::WriteFile(game::kProgressPath, data, size);
  game::Game run;
  game::GameState& state = run.State;
  game::GameContext& context = run.Context;
  state.Level = 12345;
  game::LoadProgress(state, context);
  std::int32_t expected = 1;
  if (size >= 4) {
    expected =
        static_cast<std::int32_t>(std::uint32_t{data[0]} | std::uint32_t{data[1]} << 8 |
                                  std::uint32_t{data[2]} << 16 | std::uint32_t{data[3]} << 24);
  }
  if (state.Level != expected) __builtin_trap();
  game::SaveProgress(state, context);
  if (std::filesystem::file_size(game::kProgressPath) != 4) __builtin_trap();
  state.Level = 12345;
  game::LoadProgress(state, context);
  if (state.Level != expected) __builtin_trap();
  return 0;
}
