#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/options.h"

namespace game {
class Storage;
}

namespace app {

// The level a --level argument names: a level file (.lvl), a level's code, or a link that carries
// one after "#level=". What is on the disk is looked at first: an existing path is a level file or
// is refused as what it is (a folder, a FIFO, a device), whatever its name looks like. Checked as the game checks a level file; nothing, with the reason, when the
// argument names no level the game can play. Reads the file named and nothing else, so call it
// before the working directory changes.
std::optional<std::string> ReadLevelArgument(std::string_view arg, std::string* problem);

// The storage that plays the argument's level alone and leaves the level reached as it was; nullptr
// with the reason when ReadLevelArgument refuses the argument.
std::unique_ptr<game::Storage> LevelArgumentStorage(std::string_view arg, std::string* problem);

// What a front end does with the options' --level, before it changes the working directory or
// opens a window: without one, nothing; with one, its storage goes to `storage`, for the game's
// context to play from. False, with the one line of the reason on stderr, when the argument names
// no level: the program then ends with the usage status.
bool UseLevelArgument(const Options& options, std::unique_ptr<game::Storage>* storage);

}  // namespace app
