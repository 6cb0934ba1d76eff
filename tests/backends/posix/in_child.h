#pragma once

// Runs a piece of a test in a child process: with stderr captured, ended by an alarm if it
// blocks, and, where permission checks decide the outcome, as an unprivileged user, since root
// (which CI runs as) passes every check.

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/backends/posix/reachable_temp.h"

namespace test_child {

struct ChildResult {
  int status = 0;
  std::string err;
};

// Runs body in a child process with stderr captured. A body that blocks is ended by SIGALRM, so a
// hang fails the test instead of stalling the suite. With unprivileged, a root caller becomes
// uid/gid 65534 first; any other caller already is subject to permission checks.
inline ChildResult InChild(bool unprivileged, const std::function<void()>& body) {
  int out[2];
  if (pipe(out) != 0) return {-1, "pipe failed"};
  const pid_t child = fork();
  if (child < 0) return {-1, "fork failed"};
  if (child == 0) {
    close(out[0]);
    dup2(out[1], 2);
    if (unprivileged && geteuid() == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(3);
    }
    alarm(10);
    body();
    _exit(0);
  }
  close(out[1]);
  ChildResult r;
  char buffer[256];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) r.err.append(buffer, n);
  close(out[0]);
  waitpid(child, &r.status, 0);
  return r;
}

inline std::string Describe(int status) {
  if (WIFSIGNALED(status)) {
    return WTERMSIG(status) == SIGALRM ? "blocked until the alarm"
                                       : "killed by signal " + std::to_string(WTERMSIG(status));
  }
  return "exit status " + std::to_string(WEXITSTATUS(status));
}

inline bool EndedWell(const ChildResult& r) {
  return WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0;
}

// Gives the directory and everything in it, links included, to the unprivileged user.
inline void GiveAwayTree(const std::filesystem::path& dir) {
  ASSERT_EQ(lchown(dir.c_str(), kNobody, kNobody), 0);
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    ASSERT_EQ(lchown(e.path().c_str(), kNobody, kNobody), 0) << e.path();
  }
}

}  // namespace test_child
