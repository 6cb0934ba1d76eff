// Where the progress file is kept: beside the executable whenever it can be made or written
// there, else in the user's data folders in turn, said once; a read-only file beside the
// executable is a player's pin and is refused, and one that cannot be read is never written over.
// Real folders, with the saves run as an unprivileged user where the folder's or the file's mode
// decides.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/file_storage.h"
#include "game/files.h"
#include "game_fixture.h"
#include "tests/backends/posix/in_child.h"

namespace {

namespace fs = std::filesystem;
using game_test::LittleEndian;
using game_test::ReadBytes;
using game_test::WriteBytes;

constexpr std::int32_t kNew = 9;

std::optional<std::int32_t> NumberIn(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  const std::string b = ReadBytes(path);
  if (b.size() != 4) return std::nullopt;
  std::uint32_t u = 0;
  for (int i = 3; i >= 0; --i) u = u << 8 | static_cast<unsigned char>(b[i]);
  return static_cast<std::int32_t>(u);
}

enum class Holder { kBeside, kDataFolder, kNeither };

struct PlaceCase {
  const char* name;
  // Progress already there: beside the executable (with its mode), and in the data folder.
  std::optional<std::int32_t> beside;
  mode_t beside_mode;
  std::optional<std::int32_t> kept;
  // The executable's folder, and the folder that holds the user's data folder.
  mode_t game_mode, data_home_mode;
  std::int32_t loaded;
  // Where the number saved twice is afterwards (the other place keeps what it had).
  Holder holder;
  // What is said, once: %g is the executable's folder, %d the game's data folder.
  const char* said;
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
  *os << c.name;
}

std::string Expand(std::string text, const fs::path& game, const fs::path& data) {
  for (const auto& [mark, path] : {std::pair{"%g", game}, std::pair{"%d", data}}) {
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;) {
      text.replace(at, 2, path.string());
    }
  }
  return text;
}

// Scratch folders the unprivileged user opens by their full path, so they must be reachable.
class ReachableDir : public game_test::GameDir {
 protected:
  void SetUp() override {
    std::string why;
    root_ = test_child::ReachableTempDir(&why);
    if (root_.empty()) GTEST_SKIP() << why;
    GameDir::SetUp();
  }
  fs::path ScratchRoot() const override { return root_; }

 private:
  fs::path root_;
};

class ProgressPlace : public ReachableDir, public testing::WithParamInterface<PlaceCase> {};

TEST_P(ProgressPlace, BesideTheExecutableWheneverItCanBe) {
  const PlaceCase& c = GetParam();
  const fs::path game = dir_ / "game";
  const fs::path data_home = dir_ / "home";
  const fs::path data = data_home / "skerrilan";
  fs::create_directories(game);
  fs::create_directories(data_home);
  if (c.beside) WriteBytes(game / "progress", LittleEndian({*c.beside}));
  if (c.kept) {
    fs::create_directories(data);
    WriteBytes(data / "progress", LittleEndian({*c.kept}));
  }
  if (geteuid() == 0) test_child::GiveAwayTree(dir_);
  if (c.beside) {
    ASSERT_EQ(chmod((game / "progress").c_str(), c.beside_mode), 0);
  }
  ASSERT_EQ(chmod(game.c_str(), c.game_mode), 0);
  ASSERT_EQ(chmod(data_home.c_str(), c.data_home_mode), 0);

  const test_child::ChildResult r = test_child::InChild(true, [&] {
    game::FileStorage storage(game.string(), {data.string()});
    const std::int32_t loaded = storage.LoadProgress();
    storage.SaveProgress(kNew - 1);
    storage.SaveProgress(kNew);
    _exit(loaded == c.loaded ? 0 : 1);
  });
  chmod(game.c_str(), 0700);
  chmod(data_home.c_str(), 0700);

  ASSERT_TRUE(test_child::EndedWell(r)) << test_child::Describe(r.status) << "\n" << r.err;
  EXPECT_EQ(r.err, Expand(c.said, game, data));
  EXPECT_EQ(NumberIn(game / "progress"), c.holder == Holder::kBeside ? kNew : c.beside);
  EXPECT_EQ(NumberIn(data / "progress"), c.holder == Holder::kDataFolder ? kNew : c.kept);
  if (c.holder == Holder::kDataFolder && !c.kept) {
    EXPECT_EQ(fs::status(data).permissions(), fs::perms::owner_all) << "made for its owner only";
  }
  if (c.holder != Holder::kDataFolder && !c.kept) {
    EXPECT_FALSE(fs::exists(data)) << "the data folder is made only when it is needed";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressPlace,
    testing::Values(
        PlaceCase{"WritableFolder", std::nullopt, 0, std::nullopt, 0755, 0755, 1, Holder::kBeside,
                  ""},
        PlaceCase{"ReadOnlyFolderKeepsItInTheDataFolder", std::nullopt, 0, std::nullopt, 0555, 0755,
                  1, Holder::kDataFolder,
                  "skerrilan: the folder %g cannot hold the progress file (Permission denied); "
                  "keeping it in %d/progress\n"},
        PlaceCase{"ReadOnlyFolderReadsTheDataFolder", std::nullopt, 0, 4, 0555, 0755, 4,
                  Holder::kDataFolder,
                  "skerrilan: the folder %g cannot hold the progress file (Permission denied); "
                  "keeping it in %d/progress\n"},
        // A folder that can hold the file and has none means no progress yet: what a data
        // folder keeps is not read (another install's, or from before the folder was writable).
        PlaceCase{"WritableFolderWithoutAFileLeavesTheDataFolderAlone", std::nullopt, 0, 4, 0755,
                  0755, 1, Holder::kBeside, ""},
        PlaceCase{"FileBesideIsReadFirst", 3, 0644, 4, 0755, 0755, 3, Holder::kBeside, ""},
        PlaceCase{"WritableFileInAReadOnlyFolderIsWrittenThere", 3, 0644, std::nullopt, 0555, 0755,
                  3, Holder::kBeside, ""},
        PlaceCase{"ReadOnlyFileIsAPin", 3, 0444, std::nullopt, 0755, 0755, 3, Holder::kNeither,
                  "skerrilan: cannot write progress file %g/progress: Permission denied; level "
                  "8 is not stored\n"},
        PlaceCase{"ReadOnlyFileInAReadOnlyFolderIsAPinToo", 3, 0444, std::nullopt, 0555, 0755, 3,
                  Holder::kNeither,
                  "skerrilan: cannot write progress file %g/progress: Permission denied; level "
                  "8 is not stored\n"},
        PlaceCase{"NeitherFolderCanHoldIt", std::nullopt, 0, std::nullopt, 0555, 0555, 1,
                  Holder::kNeither,
                  "skerrilan: cannot write progress file %g/progress: Permission denied, nor "
                  "make the folder %d: Permission denied; level 8 is not stored\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// One start of the game: the level it loads, what it says, after two saves of kNew - 1 and kNew.
struct GameRun {
  test_child::ChildResult child;
  std::int32_t loaded = 0;
};

GameRun StartAndSave(const fs::path& game, const std::vector<std::string>& data_dirs) {
  GameRun run;
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return run;
  run.child = test_child::InChild(true, [&] {
    close(pipe_ends[0]);
    game::FileStorage storage(game.string(), data_dirs);
    const std::int32_t loaded = storage.LoadProgress();
    storage.SaveProgress(kNew - 1);
    storage.SaveProgress(kNew);
    _exit(write(pipe_ends[1], &loaded, sizeof loaded) == sizeof loaded ? 0 : 1);
  });
  close(pipe_ends[1]);
  if (read(pipe_ends[0], &run.loaded, sizeof run.loaded) != sizeof run.loaded) run.loaded = -1;
  close(pipe_ends[0]);
  return run;
}

// What a progress file beside the game may be when the game starts. Every one starts at level 1.
struct StateCase {
  const char* name;
  std::function<void(const fs::path& progress)> make;
  // Made by root for root, after the tree is given away: another user's file.
  bool root_owned;
  // Why the file cannot be read, for one that is there and cannot be: the level then goes to
  // the data folder and the file stays as it was. nullptr for a file the game reads or makes.
  const char* unreadable;
  // What a readable file makes the first start say (%g is the game's folder).
  const char* said;
};

void PrintTo(const StateCase& c, std::ostream* os) {
  *os << c.name;
}

// What a start says about a file that cannot be read, then where the level goes: each start says
// it, as with a folder that cannot hold the file. %g is the game's folder, %d the data folder.
std::string SaidAboutUnreadable(const std::string& why, const std::string& then) {
  return "skerrilan: cannot read progress file %g/progress: " + why + "; leaving it as it is and " +
         then + "\nskerrilan: progress file %g/progress cannot be read (" + why +
         "); keeping it in %d/progress\n";
}

// What the player left, to compare after the game ran: kind, mode and bytes.
std::string Snapshot(const fs::path& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return "none";
  std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid);
  if (S_ISREG(st.st_mode)) what += " " + ReadBytes(path);
  return what;
}

class ProgressFileState : public ReachableDir, public testing::WithParamInterface<StateCase> {};

// A file that is there and cannot be read may hold the player's progress: it is said, never
// written over, and the level reached goes to the data folder, where the next start finds it.
TEST_P(ProgressFileState, IsReadKeptOrLeftAlone) {
  const StateCase& c = GetParam();
  if (c.root_owned && geteuid() != 0) GTEST_SKIP() << "only root can make another user's file";
  const fs::path game = dir_ / "game";
  const fs::path data = dir_ / "home" / "skerrilan";
  fs::create_directories(game);
  fs::create_directories(data.parent_path());
  c.make(game / "progress");
  if (geteuid() == 0) test_child::GiveAwayTree(dir_);
  if (c.root_owned) {
    ASSERT_EQ(lchown((game / "progress").c_str(), 0, 0), 0);
  }
  const std::string before = Snapshot(game / "progress");

  const GameRun first = StartAndSave(game, {data.string()});
  ASSERT_TRUE(test_child::EndedWell(first.child))
      << test_child::Describe(first.child.status) << "\n"
      << first.child.err;
  EXPECT_EQ(first.loaded, 1);
  if (c.unreadable) {
    EXPECT_EQ(first.child.err,
              Expand(SaidAboutUnreadable(c.unreadable, "starting at level 1"), game, data));
    EXPECT_EQ(Snapshot(game / "progress"), before) << "left as the player left it";
    EXPECT_EQ(NumberIn(data / "progress"), kNew);
  } else {
    EXPECT_EQ(first.child.err, Expand(c.said, game, data));
    EXPECT_EQ(NumberIn(game / "progress"), kNew);
    EXPECT_FALSE(fs::exists(data)) << "the data folder is made only when it is needed";
  }

  const GameRun next = StartAndSave(game, {data.string()});
  ASSERT_TRUE(test_child::EndedWell(next.child)) << test_child::Describe(next.child.status) << "\n"
                                                 << next.child.err;
  EXPECT_EQ(next.loaded, kNew) << "the next start goes on from the level kept";
  EXPECT_EQ(next.child.err,
            c.unreadable
                ? Expand(SaidAboutUnreadable(c.unreadable, "going on from %d/progress"), game, data)
                : "");
}

void Bytes(const fs::path& path, const std::string& bytes, mode_t mode) {
  WriteBytes(path, bytes);
  ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressFileState,
    testing::Values(
        StateCase{"Missing", [](const fs::path&) {}, false, nullptr, ""},
        StateCase{"Empty", [](const fs::path& p) { Bytes(p, "", 0644); }, false, nullptr,
                  "skerrilan: progress file %g/progress holds 0 bytes, not the 4 of a level "
                  "number; starting at level 1\n"},
        StateCase{"Short", [](const fs::path& p) { Bytes(p, "\x05\x06", 0644); }, false, nullptr,
                  "skerrilan: progress file %g/progress holds 2 bytes, not the 4 of a level "
                  "number; starting at level 1\n"},
        // As a plain open for writing would: the file is made where the link points.
        StateCase{"LinkToNothing",
                  [](const fs::path& p) { fs::create_symlink("saved-elsewhere", p); }, false,
                  nullptr, ""},
        StateCase{"WriteOnly", [](const fs::path& p) { Bytes(p, LittleEndian({5}), 0200); }, false,
                  "Permission denied", ""},
        StateCase{"AnotherUsers", [](const fs::path& p) { Bytes(p, LittleEndian({5}), 0600); },
                  true, "Permission denied", ""},
        StateCase{"Directory", [](const fs::path& p) { fs::create_directories(p / "keep"); }, false,
                  "Is a directory", ""},
        StateCase{"Fifo", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, false,
                  "not a regular file", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a data folder to keep it in, a file that cannot be read is still never written over.
TEST_F(ProgressFileState, WithoutADataFolderAnUnreadableFileIsLeftAlone) {
  const fs::path game = dir_ / "game";
  fs::create_directories(game);
  Bytes(game / "progress", LittleEndian({5}), 0200);
  if (geteuid() == 0) test_child::GiveAwayTree(dir_);
  const std::string before = Snapshot(game / "progress");
  const GameRun run = StartAndSave(game, {});
  ASSERT_TRUE(test_child::EndedWell(run.child)) << test_child::Describe(run.child.status) << "\n"
                                                << run.child.err;
  EXPECT_EQ(run.loaded, 1);
  EXPECT_EQ(run.child.err, Expand("skerrilan: cannot read progress file %g/progress: Permission "
                                  "denied; leaving it as it is and starting at level 1\n"
                                  "skerrilan: cannot read progress file %g/progress: Permission "
                                  "denied, so it is left as it is; level 8 is not stored\n",
                                  game, {}));
  EXPECT_EQ(Snapshot(game / "progress"), before);
}

// The data folders in turn: when the first cannot be made or written, the level goes to the next,
// said with where it went, and the next start reads it there.
struct FallbackCase {
  const char* name;
  // Makes the first data folder's place unusable; gets the scratch folder.
  std::function<void(const fs::path& first)> spoil;
  // Why the first refused, in the line that says where the level went.
  const char* refusal;
};

void PrintTo(const FallbackCase& c, std::ostream* os) {
  *os << c.name;
}

class DataFolderFallback : public ReachableDir, public testing::WithParamInterface<FallbackCase> {};

TEST_P(DataFolderFallback, TheLevelGoesToTheNextAndIsFoundThere) {
  const FallbackCase& c = GetParam();
  const fs::path game = dir_ / "game";
  const fs::path first = dir_ / "xdg" / "skerrilan";
  const fs::path second = dir_ / "home" / ".local" / "share" / "skerrilan";
  fs::create_directories(game);
  fs::create_directories(first.parent_path());
  fs::create_directories(dir_ / "home");
  c.spoil(first);
  if (geteuid() == 0) test_child::GiveAwayTree(dir_);
  ASSERT_EQ(chmod(game.c_str(), 0555), 0);
  if (fs::is_directory(first)) {
    ASSERT_EQ(chmod(first.c_str(), 0555), 0);
  }
  ASSERT_EQ(chmod(first.parent_path().c_str(), fs::exists(first) ? 0755 : 0555), 0);

  const std::vector<std::string> dirs = {first.string(), second.string()};
  const GameRun run = StartAndSave(game, dirs);
  const GameRun next = StartAndSave(game, dirs);
  chmod(game.c_str(), 0700);
  chmod(first.parent_path().c_str(), 0700);
  if (fs::is_directory(first)) chmod(first.c_str(), 0700);

  ASSERT_TRUE(test_child::EndedWell(run.child)) << test_child::Describe(run.child.status) << "\n"
                                                << run.child.err;
  EXPECT_EQ(run.loaded, 1);
  std::string said = "skerrilan: the folder " + game.string() +
                     " cannot hold the progress file (Permission denied); cannot " + c.refusal +
                     "; keeping it in " + (second / "progress").string() + "\n";
  for (const auto& [mark, path] : {std::pair{"%f", first}}) {
    for (std::size_t at; (at = said.find(mark)) != std::string::npos;) {
      said.replace(at, 2, path.string());
    }
  }
  EXPECT_EQ(run.child.err, said);
  EXPECT_EQ(NumberIn(second / "progress"), kNew);
  EXPECT_EQ(fs::exists(first / "progress"), false);
  ASSERT_TRUE(test_child::EndedWell(next.child)) << next.child.err;
  EXPECT_EQ(next.loaded, kNew);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DataFolderFallback,
    testing::Values(FallbackCase{"FirstCannotBeMade", [](const fs::path&) {},
                                 "make the folder %f: Permission denied"},
                    FallbackCase{"FirstIsReadOnly",
                                 [](const fs::path& f) { fs::create_directories(f); },
                                 "write in the folder %f: Permission denied"},
                    FallbackCase{"FirstIsAFile", [](const fs::path& f) { WriteBytes(f, "x"); },
                                 "make the folder %f: Not a directory"}),
    [](const auto& info) { return std::string(info.param.name); });

// A game folder whose name holds a newline and a terminal's escape: the warning about its
// progress file names it on one line, written out.
TEST(ProgressMessages, NameTheFolderWithItsControlCharactersWrittenOut) {
  const fs::path dir =
      fs::temp_directory_path() / ("skerrilan-odd\n\x1b[2J-" + std::to_string(getpid()));
  fs::create_directories(dir);
  WriteBytes(dir / "progress", "\x05\x06");
  game::FileStorage storage(dir.string(), {});
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(storage.LoadProgress(), 1);
  const std::string said = ::testing::internal::GetCapturedStderr();
  fs::remove_all(dir);
  EXPECT_NE(said.find("skerrilan-odd\\n\\x1b[2J-"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_EQ(said.find('\x1b'), std::string::npos) << said;
}

}  // namespace
