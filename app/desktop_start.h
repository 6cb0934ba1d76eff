#pragma once

// What every desktop front end does before its window opens.

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "app/options.h"
#include "game/daily.h"
#include "game/file_storage.h"
#include "game/storage.h"

namespace app {

// What every desktop front end does before its window opens, so that a new one cannot drift from
// the others: the command line (usage, version, a wrong option in one line), the level a --level
// names (read before the working directory moves), the game's folder as the working directory,
// and the files the game keeps there or, where that folder cannot hold them, in the user's data
// folder. The storages live here; the game's context takes the one Storage() names.
struct DesktopStart {
  // Set when the program ends before any window: --help, --version, a wrong command line.
  std::optional<int> exit_status;
  Options options;
  std::unique_ptr<game::Storage> one_level;
  std::unique_ptr<game::FileStorage> files;
  // The date --daily asks for: its level is made once the window is open (RunDesktopGame).
  std::optional<game::DailyDate> daily;

  // The level a --level names, else the files.
  game::Storage* Storage() const {
    return one_level ? one_level.get() : static_cast<game::Storage*>(files.get());
  }
};

// kept_in: whether the player's files may go beside the game (a folder of the player's) or only
// ever in the user's data folder (a system-wide install).
DesktopStart PrepareDesktop(std::span<const std::string_view> args, const char* version,
                            game::KeptIn kept_in = game::KeptIn::kGameFolderFirst);

}  // namespace app
