#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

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

inline constexpr const char* kProgressPath = "progress";

// "res\lvl\<n>.lvl"; the file layer turns the backslashes into slashes.
std::string LevelPath(std::int32_t n);

// The level reached and the levels, through the context's storage.
void LoadProgress(GameState& state, GameContext& context);
void SaveProgress(const GameState& state, GameContext& context);
// Reads, checks and installs level n. A missing level finishes the game and stores level 1; a
// broken one is reported, sets the context's BrokenLevel and changes nothing else.
std::int32_t LoadLevel(GameState& state, GameContext& context, std::int32_t n);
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

// How many bytes a level needs: the 24 of its counts, and the records they announce when bytes
// holds the counts.
std::int64_t LevelLength(std::string_view bytes);
// A level file's bytes from here, read only as far as its counts reach: a long tail is never read,
// and of a file shorter than its counts need only the counts are.
LevelBytes ReadLevelBytes(platform::ReadStream& stream);

// The records a level's bytes announce, or nothing when the level is shorter than its counts
// need: then the reason goes to `problem` when given, else to stderr naming the level as `name`.
// size is the level's whole length, of which bytes may hold only the part the counts reach
// (without it, bytes is the whole level). Changes no state.
std::optional<LevelRecords> CheckLevel(std::string_view bytes, const std::string& name,
                                       std::int64_t size, std::string* problem = nullptr);
std::optional<LevelRecords> CheckLevel(std::string_view bytes, const std::string& name,
                                       std::string* problem = nullptr);
// Makes the records the game's level, replacing the last one's arrays, lines and ends reached.
// The first start places the pointer (when there is an input), and the input is sampled once, so
// the level's first frame measures motion from there.
void InstallLevel(GameState& state, const LevelRecords& level, platform::Input* input);

// The files in a folder: "res/lvl/<n>.lvl" and "progress", saved crash-safe. A level file is read
// only as far as its counts reach. Messages name each file by its full path, each said once.
class FileStorage final : public Storage {
 public:
  // The files in dir, "" for the working directory. When dir can neither hold a new progress file
  // nor has one to write (a folder the player cannot write), progress is kept in data_dir
  // instead, made when needed; "" keeps it in dir whatever happens. At start the progress file in
  // dir is read where it can be, else the one in data_dir.
  explicit FileStorage(std::string dir = "", std::string data_dir = "");
  std::optional<LevelBytes> ReadLevel(std::int32_t n) override;
  std::string LevelName(std::int32_t n) const override;
  std::int32_t LoadProgress() override;
  void SaveProgress(std::int32_t level) override;

 private:
  // The progress file that the next save writes first.
  std::string ProgressPath() const;
  std::string InDir(std::string_view path) const;
  // A message about the thing named by key, unless one was said already.
  void SayOnce(const std::string& key, const std::string& message);
  bool Save(const std::string& path, std::int32_t level, bool* folder_refused, std::string* reason);

  std::string dir_;
  std::string data_dir_;
  bool in_data_dir_ = false;
  std::set<std::string> said_;
};

}  // namespace game
