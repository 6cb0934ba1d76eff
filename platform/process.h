#pragma once

// What the game asks of its own process: where its executable is, and where the user keeps data.

#include <string>
#include <vector>

namespace platform {

// The directory holding the running executable, from the process itself (not argv[0], which a
// shell or a symlink may have made relative or wrong). Empty when it cannot be found.
std::string ExecutableDir();

// Makes ExecutableDir() the working directory, so data files are found beside the program from
// wherever it was started. False with the reason when it cannot.
bool ChangeToExecutableDir(std::string* reason);

// The game's own folder among the user's data, where progress goes when the executable's folder
// cannot hold it, with the places to try next when one cannot be made or written:
// $XDG_DATA_HOME/skerrilan, then ~/.local/share/skerrilan on POSIX. Not made here. Empty when the
// system names no such place.
std::vector<std::string> UserDataDirs();

}  // namespace platform
