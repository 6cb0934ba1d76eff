// The process on POSIX systems: the executable's folder from /proc, the user's data folders.

#include "platform/process.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {

// Reads the /proc/self/exe link and gives the folder of its target, or an empty string when the
// link cannot be read or has no slash.
std::string ExecutableDir() {
  std::vector<char> buf(4096);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    // readlink never says it truncated, so a result filling the whole buffer is read again into
    // one twice the size.
    if (static_cast<std::size_t>(n) < buf.size()) {
      std::string path(buf.data(), static_cast<std::size_t>(n));
      const auto slash = path.rfind('/');
      if (slash == std::string::npos) return {};
      // An executable at "/game" gives "/" rather than an empty string.
      return slash == 0 ? "/" : path.substr(0, slash);
    }
    buf.resize(buf.size() * 2);
  }
}

bool ChangeToExecutableDir(std::string* reason) {
  const std::string dir = ExecutableDir();
  if (dir.empty()) {
    if (reason) *reason = "cannot find the executable's directory";
    return false;
  }
  if (chdir(dir.c_str()) != 0) {
    if (reason) *reason = dir + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::vector<std::string> UserDataDirs() {
  std::vector<std::string> dirs;
  // A relative value is no base folder, and is ignored as the convention asks.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') {
    dirs.push_back(std::string(data) + "/skerrilan");
  }
  std::string home;
  if (const char* h = std::getenv("HOME"); h && h[0] == '/') {
    home = h;
  } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
    home = pw->pw_dir;
  }
  if (home.empty()) return dirs;
  // "/home/x/" and "/home/x" give one folder; a HOME of "/" is kept, and the next line avoids a
  // leading "//".
  if (home.size() > 1 && home.back() == '/') home.pop_back();
  const std::string usual = (home == "/" ? "" : home) + "/.local/share/skerrilan";
  // A folder already named by XDG_DATA_HOME is listed once.
  if (dirs.empty() || dirs.front() != usual) dirs.push_back(usual);
  return dirs;
}

}  // namespace platform
