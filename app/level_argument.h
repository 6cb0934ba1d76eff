#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace game {
class Storage;
}

namespace app {

// The level a --level argument names: a level file (.lvl), a level's code, or a link that carries
// one after "#level=". Checked as the game checks a level file; nothing, with the reason, when the
// argument names no level the game can play. Reads the file named and nothing else, so call it
// before the working directory changes.
std::optional<std::string> ReadLevelArgument(std::string_view arg, std::string* problem);

// The storage that plays the argument's level alone and leaves the level reached as it was; nullptr
// with the reason when ReadLevelArgument refuses the argument.
std::unique_ptr<game::Storage> LevelArgumentStorage(std::string_view arg, std::string* problem);

}  // namespace app
