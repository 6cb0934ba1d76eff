// Any text as a level's source: the parser refuses it with a message naming the file and line, or
// gives a level that prints back to text parsing to the same level, that survives the binary
// file unchanged, and whose warnings are one sentence each.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/level/level.h"
#include "game/level/warnings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace game::level;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string name = "fuzz.txt";
  Error error;
  const std::optional<Level> level = ParseLevelText(text, name, &error);
  if (!level) {
    if (error.Message.rfind(name + ":", 0) != 0) __builtin_trap();
    if (error.Message.find('\n') != std::string::npos) __builtin_trap();
    return 0;
  }
  Error again;
  const std::optional<Level> reread = ParseLevelText(FormatLevelText(*level), name, &again);
  if (!reread || !(*reread == *level)) __builtin_trap();
  Refusal refused;
  const std::optional<Level> decoded = DecodeLevel(EncodeLevel(*level), &refused);
  if (!decoded || !(*decoded == *level)) __builtin_trap();
  for (const std::string& warning : LevelWarnings(*level)) {
    if (warning.empty() || warning.find('\n') != std::string::npos) __builtin_trap();
  }
  return 0;
}
