#pragma once

// The game's storage in a browser: the shipped levels from the page's file system, the level
// reached in the page's own storage, where it survives a reload.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "game/file_storage.h"
#include "game/storage.h"

namespace platform {
class TextStore;
}

namespace app {

// The name the level reached is kept under.
inline constexpr const char* kProgressName = "skerrilan.progress";
// The name the records are kept under: the records file's bytes (game/records.h) in hex.
inline constexpr const char* kRecordsName = "skerrilan.records";
// The name the daily bests are kept under: their bytes (game/daily.h) in hex.
inline constexpr const char* kDailyName = "skerrilan.daily";

// The progress file's 4 bytes, in the file's order, as 8 hex digits: "02000000" is level 2.
std::string ProgressText(std::int32_t level);
// The level the text names, or nothing with what is wrong with it in *problem.
std::optional<std::int32_t> ProgressLevel(std::string_view text, std::string* problem);

class BrowserStorage final : public game::Storage {
 public:
  explicit BrowserStorage(platform::TextStore& store) : store_(store) {}

  std::optional<game::LevelBytes> ReadLevel(std::int32_t n) override { return files_.ReadLevel(n); }
  // Damaged, missing or unreadable storage gives level 1, with a warning unless nothing was
  // stored yet, as a missing progress file does. A level the store refused is read from memory.
  std::int32_t LoadProgress() override;
  // A full or refused storage is warned about, once for each reason; play goes on, with what was
  // not stored kept in memory for the page's life and stored again at each later save.
  void SaveProgress(std::int32_t level) override;
  // Another tab may have saved since this one read them: the game saves them through
  // game::KeepRecords, which keeps both tabs' together and leaves damaged ones as they are.
  // Records the store refused are read as the stored ones and those together.
  std::optional<std::string> LoadRecords() override;
  void SaveRecords(const std::string& bytes) override;
  std::string RecordsName() const override { return kRecordsName; }
  // The store refused to keep value under name, for reason (told later where the store only
  // hears of a refusal after the write): warned about as SaveProgress and SaveRecords warn, and
  // the last value given under name is kept in memory.
  void Refused(const std::string& name, const std::string& value, const std::string& reason);
  // The store now holds the last value given under name, which it had refused before.
  void Kept(const std::string& name);
  // As the records; the daily level's storage reads them afresh before each save and keeps the
  // better count of each date, so another tab's bests stay.
  std::optional<std::string> LoadDailyBests() override;
  void SaveDailyBests(const std::string& bytes) override;
  std::string DailyBestsName() const override { return kDailyName; }

 private:
  // A stored value's bytes from their hex, or the text itself where it is no hex, for the
  // decoder to name the damage; nothing where none is stored or the storage refuses (said).
  std::optional<std::string> LoadBytes(const char* name, const char* what);
  void SaveBytes(const char* name, const std::string& bytes);
  // Hands text to the store under name, then what it refused before under other names.
  void Put(const char* name, const std::string& text);
  void Write(const char* name, const std::string& text);
  platform::TextStore& store_;
  game::FileStorage files_;
  std::set<std::string> refusals_said_;
  // The last text handed to the store under each name, and the names whose last text it refused:
  // what a reload would lose, kept for this page's life.
  std::map<std::string, std::string> given_;
  std::set<std::string> unsaved_;
  bool retrying_ = false;
};

}  // namespace app
