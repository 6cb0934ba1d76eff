// What a player sets up around the progress file (links to another folder, modes, read-only
// files and folders) survives a save, and a file that is not a regular one (a FIFO, a device, a
// directory) is neither read nor replaced, and never blocks the game.
//
// Permission checks do not apply to root, which CI runs as, so the rows that depend on them run
// in a child process that gives up root for an unprivileged user first.

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/files.h"
#include "game/model.h"
#include "game_fixture.h"
#include "tests/backends/posix/in_child.h"

namespace {

namespace fs = std::filesystem;
using game_test::LittleEndian;
using game_test::WriteBytes;

using test_child::ChildResult;
using test_child::Describe;
using test_child::EndedWell;
using test_child::GiveAwayTree;
using test_child::InChild;
using test_child::kNobody;

constexpr std::int32_t kOld = 3;
constexpr std::int32_t kNew = 9;

std::optional<std::int32_t> NumberIn(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  const std::string b = game_test::ReadBytes(path);
  if (b.size() != 4) return std::nullopt;
  std::uint32_t u = 0;
  for (int i = 3; i >= 0; --i) u = u << 8 | static_cast<unsigned char>(b[i]);
  return static_cast<std::int32_t>(u);
}

std::vector<std::string> Temporaries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().filename().string().find(".tmp-") != std::string::npos) {
      names.push_back(e.path().string());
    }
  }
  return names;
}

void OldFile(const fs::path& path, mode_t mode) {
  WriteBytes(path, LittleEndian({kOld}));
  ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

void Link(const fs::path& target, const fs::path& link) {
  fs::create_directories(link.parent_path().empty() ? "." : link.parent_path());
  fs::create_symlink(target, link);
}

struct SetupCase {
  const char* name;
  // Permission checks decide the row, so it runs as the unprivileged user.
  bool unprivileged;
  // Runs in the scratch directory, which also holds "saves" and "links".
  std::function<void(const fs::path& scratch)> setup;
  // The scratch directory's mode while the save runs (0 leaves it as it is).
  mode_t dir_mode;
  // Where the number lives after the save, from the scratch directory, and what is there.
  const char* holder;
  fs::file_type holder_type;
  std::optional<std::int32_t> number;
  std::optional<mode_t> mode;
  bool link_kept;
  // The system's reason in the warning; empty when the save says nothing.
  const char* reason;
};

void PrintTo(const SetupCase& c, std::ostream* os) {
  *os << c.name;
}

class ProgressSetup : public game_test::GameDir, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(ProgressSetup, SaveKeepsWhatThePlayerSetUp) {
  const SetupCase& c = GetParam();
  fs::create_directories("saves");
  fs::create_directories("links");
  c.setup(dir_);
  const bool drop = c.unprivileged && geteuid() == 0;
  if (drop) GiveAwayTree(dir_);
  if (c.dir_mode != 0) {
    ASSERT_EQ(chmod(".", c.dir_mode), 0);
  }

  const ChildResult r = InChild(c.unprivileged, [this] {
    state.Level = kNew;
    game::SaveProgress(state, context);
  });
  chmod(".", 0700);

  ASSERT_TRUE(EndedWell(r)) << Describe(r.status) << "\n" << r.err;
  if (*c.reason == '\0') {
    EXPECT_EQ(r.err, "");
  } else {
    // Named in full, so a player can find it from wherever the game was started.
    EXPECT_EQ(r.err, "skerrilan: cannot write progress file " +
                         (fs::current_path() / "progress").string() + ": " + c.reason +
                         "; level 9 is not stored\n");
  }
  const fs::file_status st = fs::symlink_status(c.holder);
  EXPECT_EQ(st.type(), c.holder_type) << c.holder;
  EXPECT_EQ(NumberIn(c.holder), c.number);
  if (c.mode) {
    EXPECT_EQ(static_cast<mode_t>(st.permissions()), *c.mode)
        << std::oct << static_cast<mode_t>(st.permissions());
  }
  EXPECT_EQ(fs::is_symlink("progress"), c.link_kept);
  if (drop && st.type() == fs::file_type::regular) {
    struct stat s {};
    ASSERT_EQ(stat(c.holder, &s), 0);
    EXPECT_EQ(s.st_uid, kNobody);
  }
  for (const char* dir : {".", "saves", "links"}) {
    EXPECT_EQ(Temporaries(dir), std::vector<std::string>{}) << dir;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressSetup,
    ::testing::Values(
        SetupCase{"PlainFile", false, [](auto&) { OldFile("progress", 0644); }, 0, "progress",
                  fs::file_type::regular, kNew, 0644, false, ""},
        SetupCase{"NoFileYetGetsTheUsualMode", false, [](auto&) {}, 0, "progress",
                  fs::file_type::regular, kNew, 0644, false, ""},
        SetupCase{"OwnerOnlyModeKept", false, [](auto&) { OldFile("progress", 0600); }, 0,
                  "progress", fs::file_type::regular, kNew, 0600, false, ""},
        SetupCase{"LinkToAFileInAnotherFolder", false,
                  [](const fs::path& scratch) {
                    OldFile("saves/progress", 0640);
                    Link(scratch / "saves" / "progress", "progress");
                  },
                  0, "saves/progress", fs::file_type::regular, kNew, 0640, true, ""},
        // Each relative target is read from its own link's folder.
        SetupCase{"ChainOfRelativeLinks", false,
                  [](auto&) {
                    OldFile("saves/progress", 0644);
                    Link("links/progress", "progress");
                    Link("../saves/progress", "links/progress");
                  },
                  0, "saves/progress", fs::file_type::regular, kNew, 0644, true, ""},
        // As a plain open for writing would: the file is made where the link points.
        SetupCase{"DanglingLinkMakesItsTarget", false,
                  [](auto&) { Link("saves/progress", "progress"); }, 0, "saves/progress",
                  fs::file_type::regular, kNew, 0644, true, ""},
        SetupCase{"LinkToItself", false, [](auto&) { Link("progress", "progress"); }, 0,
                  "progress", fs::file_type::symlink, std::nullopt, std::nullopt, true,
                  "Too many levels of symbolic links"},
        SetupCase{"ReadOnlyFileIsLeftAlone", true, [](auto&) { OldFile("progress", 0444); }, 0,
                  "progress", fs::file_type::regular, kOld, 0444, false, "Permission denied"},
        SetupCase{"LinkToAReadOnlyFile", true,
                  [](auto&) {
                    OldFile("saves/progress", 0444);
                    Link("saves/progress", "progress");
                  },
                  0, "saves/progress", fs::file_type::regular, kOld, 0444, true,
                  "Permission denied"},
        SetupCase{"WritableFileInAReadOnlyFolderIsWrittenInPlace", true,
                  [](auto&) { OldFile("progress", 0640); }, 0555, "progress",
                  fs::file_type::regular, kNew, 0640, false, ""},
        SetupCase{"ReadOnlyFileInAReadOnlyFolder", true, [](auto&) { OldFile("progress", 0444); },
                  0555, "progress", fs::file_type::regular, kOld, 0444, false,
                  "Permission denied"},
        SetupCase{"NoFileInAReadOnlyFolder", true, [](auto&) {}, 0555, "progress",
                  fs::file_type::not_found, std::nullopt, std::nullopt, false,
                  "Permission denied"},
        SetupCase{"Fifo", false, [](auto&) { ASSERT_EQ(mkfifo("progress", 0644), 0); }, 0,
                  "progress", fs::file_type::fifo, std::nullopt, 0644, false,
                  "not a regular file"},
        SetupCase{"LinkToAFifo", false,
                  [](auto&) {
                    ASSERT_EQ(mkfifo("saves/progress", 0644), 0);
                    Link("saves/progress", "progress");
                  },
                  0, "saves/progress", fs::file_type::fifo, std::nullopt, 0644, true,
                  "not a regular file"},
        SetupCase{"Directory", false, [](auto&) { fs::create_directories("progress/keep"); }, 0,
                  "progress", fs::file_type::directory, std::nullopt, std::nullopt, false,
                  "Is a directory"},
        // Unprivileged, so that a fault here cannot replace the machine's /dev/null.
        SetupCase{"LinkToADevice", true, [](auto&) { Link("/dev/null", "progress"); }, 0,
                  "/dev/null", fs::file_type::character, std::nullopt, std::nullopt, true,
                  "not a regular file"}),
    [](const auto& info) { return std::string(info.param.name); });

// A save by root, for example a game once started with sudo, leaves the player's file theirs;
// otherwise the player's next save would be refused.
TEST_F(ProgressSetup, SaveAsRootKeepsThePlayersOwnership) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  OldFile("progress", 0644);
  ASSERT_EQ(chown("progress", kNobody, kNobody), 0);
  state.Level = kNew;
  game::SaveProgress(state, context);
  struct stat s {};
  ASSERT_EQ(stat("progress", &s), 0);
  EXPECT_EQ(s.st_uid, kNobody);
  EXPECT_EQ(s.st_gid, kNobody);
  EXPECT_EQ(NumberIn("progress"), kNew);
}

struct ReadCase {
  const char* name;
  std::function<void()> setup;
  // What the game does when it starts.
  bool load_level;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name;
}

void Fifo(const char* path) {
  ASSERT_EQ(mkfifo(path, 0644), 0);
}

class NotARegularFile : public game_test::GameDir,
                        public ::testing::WithParamInterface<ReadCase> {};

// A progress file that is not a regular file reads as no progress; a level file that is not one
// reads as a missing level. Either way start-up carries on at once.
TEST_P(NotARegularFile, ReadsAsAbsentWithoutBlocking) {
  const ReadCase& c = GetParam();
  WriteLevel(2, {1, 1, 0, 0, 0, 0, 10, 10, 1, 1, 20, 20});
  c.setup();
  const bool load_level = c.load_level;
  const ChildResult r = InChild(false, [this, load_level] {
    state.Level = 7;
    if (load_level) {
      state.Level = 1;
      const std::int32_t got = game::LoadLevel(state, context, 1);
      _exit(got == game::kLevelMissing && state.Finished == 1 && state.Level == 1 ? 0 : 1);
    }
    game::LoadProgress(state, context);
    _exit(state.Level == 1 ? 0 : 1);
  });
  EXPECT_TRUE(EndedWell(r)) << Describe(r.status) << "\n" << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotARegularFile,
    ::testing::Values(
        ReadCase{"ProgressFifo", [] { Fifo("progress"); }, false},
        ReadCase{"ProgressDirectory", [] { fs::create_directory("progress"); }, false},
        ReadCase{"ProgressLinkToADevice", [] { fs::create_symlink("/dev/zero", "progress"); },
                 false},
        ReadCase{"LevelFifo", [] { Fifo("res/lvl/1.lvl"); }, true},
        ReadCase{"LevelDirectory", [] { fs::create_directory("res/lvl/1.lvl"); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
