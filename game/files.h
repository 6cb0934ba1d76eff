#pragma once

#include <cstdint>
#include <string>

namespace platform {
class ReadStream;
}

namespace game {

// LoadLevel results.
inline constexpr std::int32_t kLevelMissing = 0;
inline constexpr std::int32_t kLevelLoaded = 1;
// The file is shorter than its counts announce; nothing changed.
inline constexpr std::int32_t kLevelBroken = -1;

inline constexpr const char* kProgressPath = "progress";

// "res\lvl\<n>.lvl"; the file layer turns the backslashes into slashes.
std::string LevelPath(std::int32_t n);

void LoadProgress();
void SaveProgress();
std::int32_t LoadLevel(std::int32_t n);
std::int32_t ReadValue(platform::ReadStream& stream);

}  // namespace game
