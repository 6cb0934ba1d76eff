#pragma once

// The game's loader and its files: the level read, checked and installed, and the progress kept.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/level/level.h"
#include "game/state.h"
#include "game/storage.h"

namespace platform {
class Input;
class ReadStream;
}  // namespace platform

namespace game {

// LoadLevel results.
inline constexpr std::int32_t kLevelMissing = 0;
inline constexpr std::int32_t kLevelLoaded = 1;
// The file is shorter than its counts announce; nothing changed.
inline constexpr std::int32_t kLevelBroken = -1;
// The file announces more than a level may hold: the game ends as after its last level, but the
// level reached stays stored.
inline constexpr std::int32_t kLevelRefused = -2;

// The level reached and the levels, through the context's storage.
void LoadProgress(GameState& state, GameContext& context);
void SaveProgress(const GameState& state, GameContext& context);
// Reads, checks and installs level n. A missing level finishes the game and stores level 1; a
// broken one is reported, sets the context's BrokenLevel and changes nothing else; one too large
// is reported and finishes the game, storing nothing.
std::int32_t LoadLevel(GameState& state, GameContext& context, std::int32_t n);
std::int32_t ReadValue(platform::ReadStream& stream);

// Reads a level file's bytes from the stream, only as far as its counts reach, so a long tail is
// never read. Of a file shorter than its counts need, or one that announces more than a level may
// hold, it reads only the counts.
LevelBytes ReadLevelBytes(platform::ReadStream& stream);

// Decodes the level in the bytes, or gives nothing when they hold no level the game plays (see
// level::DecodeLevel). The reason then goes to `problem` when given, else to stderr in one line
// that names the level as `name`. `size` is the level's whole length: the bytes may hold only the
// part its counts reach. Without a size, the bytes are the whole level. Changes no state.
std::optional<level::Level> CheckLevel(std::string_view bytes, const std::string& name,
                                       std::int64_t size, std::string* problem = nullptr);
std::optional<level::Level> CheckLevel(std::string_view bytes, const std::string& name,
                                       std::string* problem = nullptr);
// Makes the records the game's level, replacing the last one's arrays, lines and ends reached.
// The first start places the pointer (when there is an input), and the input is sampled once, so
// the level's first frame measures motion from there.
void InstallLevel(GameState& state, const level::Level& level, platform::Input* input);

}  // namespace game
