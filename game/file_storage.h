#pragma once

// The game's files in a folder: the levels under res/lvl, and the progress file, which moves to
// the user's data folder when the game's folder cannot hold it or holds one that cannot be read.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "game/storage.h"

namespace platform {
class ReadStream;
}

namespace game {

// Where the player's files go: beside the game while its folder can hold them, or only ever in
// the user's data folder, for a system-wide install whose folder stays as the package made it
// (root could write there, and would).
enum class KeptIn { kGameFolderFirst, kDataFolder };

inline constexpr const char* kProgressPath = "progress";
inline constexpr const char* kRecordsPath = "records";
inline constexpr const char* kDailyPath = "daily";

// "res/lvl/<n>.lvl" and "progress", saved crash-safe, through the platform's file layer. A level
// file is read only as far as its counts reach. Messages name each file by its full path, each
// said once.
class FileStorage final : public Storage {
 public:
  // The files in dir, "" for the working directory. Progress stays in dir while dir can hold it.
  // It goes to the first of data_dirs (each made when needed) that takes it when dir cannot hold
  // a new progress file (a folder the player cannot write), or when the one in dir is there but
  // cannot be read: that one is never written over. No data_dirs keeps it in dir whatever
  // happens. At start the progress file in dir is read; the data folders only when dir cannot
  // hold one or its own cannot be read, so the next start finds what was kept there.
  // KeptIn::kDataFolder reads only the levels in dir and keeps every file of the player's in the
  // first of data_dirs that takes it; without data_dirs nothing is kept.
  explicit FileStorage(std::string dir = "", std::vector<std::string> data_dirs = {},
                       KeptIn kept_in = KeptIn::kGameFolderFirst);
  std::optional<LevelBytes> ReadLevel(std::int32_t n) override;
  std::string LevelName(std::int32_t n) const override;
  std::int32_t LoadProgress() override;
  void SaveProgress(std::int32_t level) override;
  // "records", beside the progress file wherever that one is kept; one that is there but cannot
  // be read is never written over.
  std::optional<std::string> LoadRecords() override;
  void SaveRecords(const std::string& bytes) override;
  std::string RecordsName() const override;
  // "daily", beside the records, kept as they are.
  std::optional<std::string> LoadDailyBests() override;
  void SaveDailyBests(const std::string& bytes) override;
  std::string DailyBestsName() const override;
  std::string MissingLevelFolder() const override;

 private:
  std::string InDir(std::string_view path) const;
  // A file of the player's beside the progress file, wherever that one is kept.
  std::string KeptPath(std::string_view name) const;
  // Kept only in a data folder, and there is none.
  bool NowhereToKeep() const { return data_only_ && kept_dir_.empty(); }
  // A kept file's bytes, at most most_bytes; one that is there and cannot be read, or is longer
  // (damaged, said with its size), is said and marked `unreadable`, and is never written after.
  std::optional<std::string> LoadKept(const char* name, const char* what, std::int64_t most_bytes,
                                      bool* unreadable);
  void SaveKept(const char* name, const char* what, const std::string& bytes, bool unreadable);
  // The number in a progress file that opened; 1, said, when it holds no level number.
  static std::int32_t ReadFrom(platform::ReadStream& stream, const std::string& path);
  // The data folders in the order a save tries them: the one progress was read from first.
  std::vector<std::string> DataDirsToTry() const;
  // Saves into the first data folder that takes it; why_moved starts the line that says where.
  void SaveInDataDir(std::int32_t level, const std::string& why_moved, const std::string& not_here);
  // A message, unless the same one was said already; the level it names does not count.
  void SayOnce(const std::string& message, const std::string& level_part = "");
  bool Save(const std::string& path, std::int32_t level, bool* folder_refused, std::string* reason);

  std::string dir_;
  std::vector<std::string> data_dirs_;
  bool data_only_ = false;
  // The data folder progress was read from or saved in; "" while there is none.
  std::string kept_dir_;
  // Saves go straight to kept_dir_.
  bool in_data_dir_ = false;
  std::set<std::string> said_;
  bool records_unreadable_ = false;
  bool daily_unreadable_ = false;
};

}  // namespace game
