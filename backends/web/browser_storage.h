#pragma once

// The game's storage in a browser: the shipped levels from the page's file system, the level
// reached in the page's own storage, where it survives a reload.

#include <cstdint>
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
  // stored yet, as a missing progress file does.
  std::int32_t LoadProgress() override;
  // A full or refused storage is warned about, once for each reason; play goes on.
  void SaveProgress(std::int32_t level) override;
  // Another tab may have saved since this one read them: the game saves them through
  // game::KeepRecords, which keeps both tabs' together and leaves damaged ones as they are.
  std::optional<std::string> LoadRecords() override;
  void SaveRecords(const std::string& bytes) override;
  std::string RecordsName() const override { return kRecordsName; }
  // The store refused to keep value under name, for reason (told later where the store only
  // hears of a refusal after the write): warned about as SaveProgress and SaveRecords warn.
  void Refused(const std::string& name, const std::string& value, const std::string& reason);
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
  platform::TextStore& store_;
  game::FileStorage files_;
  std::set<std::string> refusals_said_;
};

}  // namespace app
