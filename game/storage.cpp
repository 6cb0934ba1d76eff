// The storages kept in memory: a test's or a tool's levels, and one level given whole.

#include "game/storage.h"

#include "platform/file_stream.h"

namespace game {

std::string LevelPath(std::int32_t n) {
  return "res\\lvl\\" + std::to_string(n) + ".lvl";
}

std::string Storage::LevelName(std::int32_t n) const {
  return platform::SlashPath(LevelPath(n));
}

std::optional<LevelBytes> MemoryStorage::ReadLevel(std::int32_t n) {
  const auto it = levels_.find(n);
  if (it == levels_.end()) return std::nullopt;
  return LevelBytes{it->second, static_cast<std::int64_t>(it->second.size())};
}

std::optional<LevelBytes> SingleLevelStorage::ReadLevel(std::int32_t n) {
  if (n != 1) return std::nullopt;
  return LevelBytes{bytes_, static_cast<std::int64_t>(bytes_.size())};
}

}  // namespace game
