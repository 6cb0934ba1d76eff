#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/storage.h"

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

// The level reached and the levels, through StorageSource.
void LoadProgress();
void SaveProgress();
// Reads, checks and installs level n. A missing level finishes the game and stores level 1; a
// broken one is reported, sets BrokenLevel and changes nothing else.
std::int32_t LoadLevel(std::int32_t n);
std::int32_t ReadValue(platform::ReadStream& stream);

// A level as its file gives it, checked and not yet installed.
struct LevelRecords {
  struct Start {
    std::int32_t X = 0, Y = 0, FX = 0, FY = 0;
  };
  struct End {
    std::int32_t X = 0, Y = 0;
  };
  struct Obstacle {
    std::int32_t X = 0, Y = 0, W = 0, H = 0;
  };
  std::vector<Start> Starts;
  std::vector<End> Ends;
  std::vector<Obstacle> Obstacles;
  // The inert kinds have no records: only their counts are kept.
  std::int64_t Lasers = 0, Portals = 0, Switches = 0;
};

// The records a level's bytes announce, or nothing when the bytes are shorter than their counts
// need: then the reason goes to `problem` when given, else to stderr naming the level as `name`.
// Changes no state.
std::optional<LevelRecords> CheckLevel(std::string_view bytes, const std::string& name,
                                       std::string* problem = nullptr);
// Makes the records the game's level, replacing the last one's arrays, lines and ends reached.
// The first start places the pointer, and the input is sampled once, so the level's first frame
// measures motion from there.
void InstallLevel(const LevelRecords& level);

// The files in the working directory: "res/lvl/<n>.lvl" and "progress", saved crash-safe.
class FileStorage final : public Storage {
 public:
  std::optional<std::string> ReadLevel(std::int32_t n) override;
  std::int32_t LoadProgress() override;
  void SaveProgress(std::int32_t level) override;
};

}  // namespace game
