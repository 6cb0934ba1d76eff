#pragma once

// Scratch folders that a test's unprivileged user can reach, wherever the checkout and the
// temporary folder are and whoever owns them.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace test_child {

// The user root becomes where permission checks must decide.
inline constexpr uid_t kNobody = 65534;

// Every folder on the way to dir lets others through, so the unprivileged user reaches it.
inline bool OthersCanReach(const std::filesystem::path& dir) {
  std::error_code ec;
  for (std::filesystem::path p = std::filesystem::canonical(dir, ec); !ec; p = p.parent_path()) {
    struct stat st {};
    if (stat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !(st.st_mode & S_IXOTH)) return false;
    if (p == p.parent_path()) return true;
  }
  return false;
}

// A temporary folder the unprivileged user can reach, for scratch files it must open by their
// full path: the usual one, or where that is private (a TMPDIR of mode 0700, inside a private
// home), the first shared one that is not. Empty, with the reason, when there is none. A caller
// that is not root runs everything as itself, so the usual folder serves.
inline std::filesystem::path ReachableTempDir(std::string* why) {
  const std::filesystem::path usual = std::filesystem::temp_directory_path();
  if (geteuid() != 0) return usual;
  for (const std::filesystem::path& dir :
       {usual, std::filesystem::path("/tmp"), std::filesystem::path("/var/tmp"),
        std::filesystem::path("/dev/shm")}) {
    if (OthersCanReach(dir)) return dir;
  }
  *why = "no temporary folder that user " + std::to_string(kNobody) + " can reach (" +
         usual.string() + " is private)";
  return {};
}

}  // namespace test_child
