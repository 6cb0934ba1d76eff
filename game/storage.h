#pragma once

// Where the game keeps its levels and the level reached. The rules and the loaders reach them
// only through the game's context (GameContext::StorageSource), so a back end without files (a
// browser's own storage, a tool, a test) plugs in here.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace game {

// "res\lvl\<n>.lvl"; the file layer turns the backslashes into slashes.
std::string LevelPath(std::int32_t n);

// A level as a storage gives it.
struct LevelBytes {
  // The level from its start, at least as far as its counts reach when it is that long. The
  // rules read nothing after the last record, so a storage need not give what follows.
  std::string Bytes;
  // The level's whole length, which may be more than Bytes holds.
  std::int64_t Size = 0;
};

class Storage {
 public:
  virtual ~Storage() = default;
  // Level n, or nothing when there is no such level.
  virtual std::optional<LevelBytes> ReadLevel(std::int32_t n) = 0;
  // How messages about level n name it; the level's file by default.
  virtual std::string LevelName(std::int32_t n) const;
  // The level reached; 1 when none is stored. A stored value that is no level number is
  // reported by the storage, and gives 1 too.
  virtual std::int32_t LoadProgress() = 0;
  // Keeps level as the level reached. A failure is reported by the storage and the game carries
  // on: the rules never wait on or stop for a save.
  virtual void SaveProgress(std::int32_t level) = 0;
  // The player's records as kept (game/records.h), or nothing where there are none: a storage
  // that keeps none, none kept yet, or a file that cannot be read, which the storage reports.
  virtual std::optional<std::string> LoadRecords() { return std::nullopt; }
  // Keeps them, crash-safe where the storage is a file. A failure is reported by the storage.
  virtual void SaveRecords(const std::string&) {}
  // How messages name the records.
  virtual std::string RecordsName() const { return "records"; }
  // The best counts kept for the daily levels (game/daily.h), or nothing where there are none,
  // as LoadRecords; kept crash-safe as the records are, never where an unreadable file stands.
  virtual std::optional<std::string> LoadDailyBests() { return std::nullopt; }
  virtual void SaveDailyBests(const std::string&) {}
  virtual std::string DailyBestsName() const { return "daily"; }
  // A level given whole and played alone (a shared level, a file named on the command line).
  virtual bool Shared() const { return false; }
  // How the rules' page calls a level played alone, and its par and fair par where the storage
  // knows them (-1 where not).
  struct AloneFacts {
    std::string Title = "A shared level";
    std::int32_t Par = -1, FairPar = -1;
  };
  virtual AloneFacts Alone() const { return {}; }
  // Where the levels themselves are missing (a broken install), the folder it looked in, said in
  // messages; empty where they are not. Their end is then no end of the game to store.
  virtual std::string MissingLevelFolder() const { return ""; }
};

// Levels and the level reached in memory only: nothing outside the process sees them.
class MemoryStorage final : public Storage {
 public:
  void PutLevel(std::int32_t n, std::string bytes) { levels_[n] = std::move(bytes); }
  std::optional<LevelBytes> ReadLevel(std::int32_t n) override;
  std::int32_t LoadProgress() override { return progress_.value_or(1); }
  void SaveProgress(std::int32_t level) override { progress_ = level; }
  std::optional<std::string> LoadRecords() override { return records_; }
  void SaveRecords(const std::string& bytes) override { records_ = bytes; }
  std::optional<std::string> LoadDailyBests() override { return daily_; }
  void SaveDailyBests(const std::string& bytes) override { daily_ = bytes; }
  // The level last saved, or nothing before the first save.
  std::optional<std::int32_t> Progress() const { return progress_; }

 private:
  std::map<std::int32_t, std::string> levels_;
  std::optional<std::int32_t> progress_;
  std::optional<std::string> records_;
  std::optional<std::string> daily_;
};

// One level given whole (a shared level's code, a level file named on the command line): it is
// level 1 and the only one, so the closing word follows it. The level reached is never read nor
// written, so the player's own progress stays as it was.
class SingleLevelStorage final : public Storage {
 public:
  SingleLevelStorage(std::string bytes, std::string name)
      : bytes_(std::move(bytes)), name_(std::move(name)) {}
  std::optional<LevelBytes> ReadLevel(std::int32_t n) override;
  std::string LevelName(std::int32_t) const override { return name_; }
  std::int32_t LoadProgress() override { return 1; }
  void SaveProgress(std::int32_t) override {}
  bool Shared() const override { return true; }

 private:
  std::string bytes_;
  std::string name_;
};

}  // namespace game
