#include "platform/process.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {

std::string ExecutableDir() {
  std::vector<char> buf(4096);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buf.size()) {
      std::string path(buf.data(), static_cast<std::size_t>(n));
      const auto slash = path.rfind('/');
      if (slash == std::string::npos) return {};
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

}  // namespace platform
