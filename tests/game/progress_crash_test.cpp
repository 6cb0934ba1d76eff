// SaveProgress killed at random moments, or failing part-way: "progress" must always hold a number
// that was saved, in exactly four bytes, and the temporary files a kill can leave must not pile up.

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "game/files.h"
#include "game/model.h"
#include "game_fixture.h"

namespace {

namespace fs = std::filesystem;
using ProgressCrash = game_test::GameDir;

constexpr std::int32_t kOld = 0x01020304;
constexpr std::int32_t kNew = -7;

std::vector<std::string> TemporaryFiles() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) {
    const std::string name = e.path().filename().string();
    if (name.rfind("progress.", 0) == 0) names.push_back(name);
  }
  return names;
}

// 200 kills by default; SKERRILAN_CRASH_KILLS sets another count for a longer run by hand.
int KillCount() {
  const char* v = std::getenv("SKERRILAN_CRASH_KILLS");
  const int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : 200;
}

// Saves the two numbers by turns until killed; says on `ready` when the first save is done.
[[noreturn]] void SaveForever(int ready) {
  game::Game run;
  game::GameState& state = run.State;
  game::GameContext& context = run.Context;
  for (std::int32_t i = 0;; ++i) {
    state.Level = i % 2 == 0 ? kNew : kOld;
    game::SaveProgress(state, context);
    if (i == 0) {
      const char done = 1;
      (void)!write(ready, &done, 1);
      close(ready);
    }
  }
}

struct KillCase {
  const char* name;
  // In a folder where no temporary file can be made the file is written in place; a kill there
  // must not leave it empty or short either. Root could make the temporary, so there the saver
  // runs as an unprivileged user.
  bool read_only_folder;
  unsigned seed;
};

void PrintTo(const KillCase& c, std::ostream* os) {
  *os << c.name;
}

class KilledSaver : public game_test::GameDir, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KilledSaver, LeavesTheOldOrTheNewNumberInFourBytes) {
  const bool in_place = GetParam().read_only_folder;
  state.Level = kOld;
  game::SaveProgress(state, context);
  const bool drop = in_place && geteuid() == 0;
  if (drop) {
    ASSERT_EQ(chown(".", 65534, 65534), 0);
    ASSERT_EQ(chown("progress", 65534, 65534), 0);
  }
  if (in_place) {
    ASSERT_EQ(chmod(".", 0555), 0);
  }
  std::mt19937 random(GetParam().seed);
  // Up to 3 ms: a save (write, fsync, rename) takes about a millisecond, so the kills land
  // anywhere in it, and sometimes before the first save has begun. Every other kill waits for the
  // first save to be done before its delay: on a loaded machine the child's start alone can take
  // longer than the whole window, and then no kill would ever land inside a save.
  std::uniform_int_distribution<int> delay_us(0, 3000);
  const int kills = KillCount();
  int seen_new = 0, most_temporaries = 0, left_temporary = 0;
  for (int kill_no = 0; kill_no < kills; ++kill_no) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      if (drop && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
        _exit(3);
      }
      SaveForever(ready[1]);
    }
    close(ready[1]);
    if (kill_no % 2 == 1) {
      char done = 0;
      ASSERT_EQ(read(ready[0], &done, 1), 1) << "the saver ended before its first save";
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    // Open until the kill, so that the saver's one write never meets a closed pipe.
    close(ready[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saver ended by itself, status " << status;

    ASSERT_EQ(fs::file_size("progress"), 4u) << "after kill " << kill_no;
    game::LoadProgress(state, context);
    ASSERT_TRUE(state.Level == kOld || state.Level == kNew)
        << "after kill " << kill_no << ": " << state.Level;
    seen_new += state.Level == kNew ? 1 : 0;
    if (in_place) continue;
    const int temporaries = static_cast<int>(TemporaryFiles().size());
    most_temporaries = std::max(most_temporaries, temporaries);
    left_temporary += temporaries > 0 ? 1 : 0;
    // The game's own save after a start-up removes what an earlier kill left behind.
    game::SaveProgress(state, context);
    EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{}) << "after kill " << kill_no;
  }
  chmod(".", 0700);
  std::printf(
      "%d kills%s: old number after %d, new number after %d; %d left a temporary, at most %d\n",
      kills, in_place ? " in place" : "", kills - seen_new, seen_new, left_temporary,
      most_temporaries);
  EXPECT_GT(seen_new, 0) << "no save ever completed before a kill: the test proves nothing";
  if (in_place) {
    EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
  } else {
    EXPECT_GT(most_temporaries, 0) << "no kill landed inside a save: the test proves nothing";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, KilledSaver,
                         ::testing::Values(KillCase{"ByRename", false, 20261215},
                                           KillCase{"InPlace", true, 20261216}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgressCrash, WriteFailingPartWayWarnsAndKeepsTheOldNumber) {
  state.Level = kOld;
  game::SaveProgress(state, context);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A full disk, which stops root too: no file may grow past 0 bytes.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit none{0, 0};
    setrlimit(RLIMIT_FSIZE, &none);
    dup2(out[1], 2);
    state.Level = kNew;
    game::SaveProgress(state, context);
    _exit(state.Level == kNew ? 0 : 1);
  }
  close(out[1]);
  std::string err;
  char buffer[256];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) err.append(buffer, n);
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the game carries on";
  EXPECT_NE(err.find("progress"), std::string::npos) << err;
  EXPECT_NE(err.find("File too large"), std::string::npos) << "the system's reason: " << err;
  EXPECT_EQ(StoredProgress(), kOld);
  EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
}

TEST_F(ProgressCrash, CleanUpRemovesOnlyOurOwnTemporaries) {
  const std::vector<std::string> players = {"progress.backup", "progress.tmp-1", "progress.old123"};
  for (const auto& name : players) std::ofstream(name) << "keep";
  std::ofstream("progress.tmp-AbC123") << "left by a kill";
  state.Level = 5;
  game::SaveProgress(state, context);
  for (const auto& name : players) EXPECT_TRUE(fs::exists(name)) << name;
  EXPECT_FALSE(fs::exists("progress.tmp-AbC123"));
  EXPECT_EQ(StoredProgress(), 5);
}

}  // namespace
