#pragma once

// The game's loader and its files: the level read, checked and installed, and the progress kept.

#include <cstdint>
#include <optional>
#include <set>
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

inline constexpr const char* kProgressPath = "progress";

// "res\lvl\<n>.lvl"; the file layer turns the backslashes into slashes.
std::string LevelPath(std::int32_t n);

// The level reached and the levels, through the context's storage.
void LoadProgress(GameState& state, GameContext& context);
void SaveProgress(const GameState& state, GameContext& context);
// Reads, checks and installs level n. A missing level finishes the game and stores level 1; a
// broken one is reported, sets the context's BrokenLevel and changes nothing else; one too large
// is reported and finishes the game, storing nothing.
std::int32_t LoadLevel(GameState& state, GameContext& context, std::int32_t n);
std::int32_t ReadValue(platform::ReadStream& stream);

// A level file's bytes from here, read only as far as its counts reach: a long tail is never read,
// and of a file shorter than its counts need, or announcing more than a level may hold, only the
// counts are.
LevelBytes ReadLevelBytes(platform::ReadStream& stream);

// The level a level's bytes hold, or nothing when they are no level the game plays (see
// level::DecodeLevel): then the reason goes to `problem` when given, else to stderr in one line
// naming the level as `name`. size is the level's whole length, of which bytes may hold only the
// part the counts reach (without it, bytes is the whole level). Changes no state.
std::optional<level::Level> CheckLevel(std::string_view bytes, const std::string& name,
                                       std::int64_t size, std::string* problem = nullptr);
std::optional<level::Level> CheckLevel(std::string_view bytes, const std::string& name,
                                       std::string* problem = nullptr);
// Makes the records the game's level, replacing the last one's arrays, lines and ends reached.
// The first start places the pointer (when there is an input), and the input is sampled once, so
// the level's first frame measures motion from there.
void InstallLevel(GameState& state, const level::Level& level, platform::Input* input);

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
