#pragma once

// The level a --level argument names: a file, a level number, a code or a link.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/options.h"
#include "game/storage.h"

namespace app {

// The level a --level argument names: a level file (.lvl), a level's code, or a link that carries
// one after "#level=". What is on the disk is looked at first: an existing path is a level file or
// is refused as what it is (a folder, a FIFO, a device), whatever its name looks like; a file the
// level file check refuses may hold a code or a link as one word of text, as a code too long for
// the command line is passed. Checked as the game checks a level file; nothing, with the reason,
// when the argument names no level the game can play. Reads the file named and nothing else, so
// call it before the working directory changes.
std::optional<std::string> ReadLevelArgument(std::string_view arg, std::string* problem);

// A --level that is a bare level number (digits only, and no file of that name): the shipped
// level to start at, or nothing when the argument is a file, a code or a link.
std::optional<std::int32_t> LevelNumberArgument(std::string_view arg);

// The files, but for the level reached at start, which is the one chosen: the game starts there
// and plays on and saves as from its stored level.
class StartAtLevel final : public game::Storage {
 public:
  StartAtLevel(game::Storage& files, std::int32_t level) : files_(files), level_(level) {}
  std::optional<game::LevelBytes> ReadLevel(std::int32_t n) override { return files_.ReadLevel(n); }
  std::string LevelName(std::int32_t n) const override { return files_.LevelName(n); }
  std::int32_t LoadProgress() override;
  void SaveProgress(std::int32_t level) override { files_.SaveProgress(level); }
  std::optional<std::string> LoadRecords() override { return files_.LoadRecords(); }
  void SaveRecords(const std::string& bytes) override { files_.SaveRecords(bytes); }
  std::string RecordsName() const override { return files_.RecordsName(); }

 private:
  game::Storage& files_;
  std::int32_t level_;
  bool started_ = false;
};

// The highest level reached as the storage keeps it: its records' highest, or the level its
// progress names.
std::int32_t HighestReached(game::Storage& storage);

// The storage that plays the argument's level alone and leaves the level reached as it was; nullptr
// with the reason when ReadLevelArgument refuses the argument.
std::unique_ptr<game::Storage> LevelArgumentStorage(std::string_view arg, std::string* problem);

// What a front end does with the options' --level, before it changes the working directory or
// opens a window: without one, nothing; with one, its storage goes to `storage`, for the game's
// context to play from. False, with the one line of the reason on stderr, when the argument names
// no level: the program then ends with the usage status.
bool UseLevelArgument(const Options& options, std::unique_ptr<game::Storage>* storage);

}  // namespace app
