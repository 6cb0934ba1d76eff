// Any text as a shared level's code or link: the decoder refuses it with a reason, or gives bytes
// that the game's check accepts, that encode to the same code, and that play as the one level of
// a run without touching the progress file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "game/file_storage.h"
#include "game/files.h"
#include "game/level/level_code.h"
#include "game/model.h"
#include "game/rules.h"
#include "game/state.h"
#include "game/storage.h"
#include "platform/scripted_input.h"
#include "played_game.h"
#include "scratch_dir.h"

namespace {

constexpr platform::ScriptStep kScript[] = {
    {0, 0, 1, 0, false}, {37, -23, 0, 0, false}, {-300, 1000, 1, 0, false}, {0, 0, 1, 0, false}};

bool IsPlainCode(std::string_view text) {
  return text.find_first_not_of(
             "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") ==
         std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::EnterScratchDir(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string problem;
  const auto bytes = game::level::DecodeLevelCode(text, &problem);
  if (!bytes) {
    if (problem.empty()) __builtin_trap();
    return 0;
  }
  if (IsPlainCode(text) && game::level::EncodeLevelCode(*bytes) != text) __builtin_trap();

  game::SingleLevelStorage storage(*bytes, "the shared level");
  fuzz::PlayedGame play(&storage);
  platform::ScriptedInput& input = play.input;
  game::GameState& state = play.state;
  game::GameContext& context = play.context;
  game::LoadProgress(state, context);
  if (game::LoadLevel(state, context, state.Level) != game::kLevelLoaded) __builtin_trap();
  for (const auto& step : kScript) {
    input.Queue(step);
    game::UpdateGame(state, context);
  }
  game::SaveProgress(state, context);
  if (std::filesystem::exists(game::kProgressPath)) __builtin_trap();
  return 0;
}
