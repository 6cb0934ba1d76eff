// The file layer on its own: what ReadStream opens and reads, and what each set-up around a file
// makes of a save (WriteStream::Close): whether it lands, by rename or in place, what it says
// when it does not, and whether the caller may keep the file elsewhere instead.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_stream.h"
#include "platform/process.h"
#include "tests/backends/posix/in_child.h"

namespace {

namespace fs = std::filesystem;
using test_child::InChild;

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ino_t Inode(const fs::path& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class FileLayer : public testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "skerrilan-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir_, ec)) {
      if (e.is_directory(ec) && !e.is_symlink(ec)) chmod(e.path().c_str(), 0700);
    }
    chmod(dir_.c_str(), 0700);
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
  fs::path old_;
};

// The 4-byte little-endian form of each value, as the files hold them.
const std::string kOldBytes("old file, longer than the new", 29);
const std::string kNewBytes("\x09\x00\x00\x00\xf9\xff\xff\xff", 8);  // 9, -7

enum class Commit { kRenamed, kInPlace, kNone };

struct SaveCase {
  const char* name;
  // Permission checks decide the row, so the save runs as an unprivileged user.
  bool unprivileged;
  // Run in the scratch directory, which holds the folders "ro" (read-only while the save runs)
  // and "other"; the save writes "f", or "ro/f".
  std::function<void()> setup;
  const char* path;
  // What the save leaves in the file it wrote through the path, every link followed.
  const char* holder;
  Commit commit;
  std::optional<mode_t> mode;
  // The system's reason when the save fails; empty when it lands.
  const char* reason;
  bool folder_refused;
};

void PrintTo(const SaveCase& c, std::ostream* os) {
  *os << c.name;
}

void Old(const char* path, mode_t mode) {
  Write(path, kOldBytes);
  ASSERT_EQ(chmod(path, mode), 0);
}

class Save : public FileLayer, public testing::WithParamInterface<SaveCase> {};

TEST_P(Save, LandsWholeOrLeavesTheOldFileAndSaysWhy) {
  const SaveCase& c = GetParam();
  fs::create_directories("ro");
  fs::create_directories("other");
  c.setup();
  const ino_t before = Inode(c.holder);
  std::error_code ec;
  const std::string old_bytes = fs::is_regular_file(c.holder, ec) ? Read(c.holder) : "";
  if (c.unprivileged && geteuid() == 0) test_child::GiveAwayTree(dir_);
  ASSERT_EQ(chmod("ro", 0555), 0);

  const std::string path = c.path;
  const test_child::ChildResult r = InChild(c.unprivileged, [&path] {
    platform::WriteStream stream(path);
    stream.WriteInt(9);
    stream.WriteInt(-7);
    std::string reason;
    const bool saved = stream.Close(&reason);
    std::fprintf(stderr, "saved %d, folder refused %d, %s", saved, stream.FolderRefused(),
                 reason.c_str());
    std::_Exit(0);
  });
  chmod("ro", 0700);

  ASSERT_TRUE(test_child::EndedWell(r)) << test_child::Describe(r.status) << "\n" << r.err;
  const bool lands = *c.reason == '\0';
  EXPECT_EQ(r.err, std::string("saved ") + (lands ? "1" : "0") + ", folder refused " +
                       (c.folder_refused ? "1" : "0") + ", " + c.reason);
  if (c.commit == Commit::kNone) {
    if (fs::is_regular_file(c.holder, ec)) {
      EXPECT_EQ(Read(c.holder), old_bytes) << "left alone";
    }
  } else {
    EXPECT_EQ(Read(c.holder), kNewBytes);
    EXPECT_EQ(fs::file_size(c.holder), kNewBytes.size());
    if (before != 0) {
      EXPECT_EQ(Inode(c.holder) == before, c.commit == Commit::kInPlace)
          << "a rename makes a new file, a write in place keeps it";
    }
  }
  if (c.mode) {
    EXPECT_EQ(static_cast<mode_t>(fs::status(c.holder).permissions()), *c.mode);
  }
  for (const char* folder : {".", "ro", "other"}) {
    for (const auto& e : fs::directory_iterator(folder)) {
      EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos)
          << "a temporary left: " << e.path();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Save,
    testing::Values(
        SaveCase{"NewFile", false, [] {}, "f", "f", Commit::kRenamed, 0644, "", false},
        SaveCase{"OldFileReplacedKeepingItsMode", false, [] { Old("f", 0600); }, "f", "f",
                 Commit::kRenamed, 0600, "", false},
        SaveCase{"LinkedFileReplacedWhereItLies", false,
                 [] {
                   Old("other/f", 0640);
                   fs::create_symlink("other/f", "f");
                 },
                 "f", "other/f", Commit::kRenamed, 0640, "", false},
        SaveCase{"WritableFileInAReadOnlyFolderWrittenInPlace", true, [] { Old("ro/f", 0644); },
                 "ro/f", "ro/f", Commit::kInPlace, 0644, "", false},
        SaveCase{"ReadOnlyFileRefused", true, [] { Old("f", 0444); }, "f", "f", Commit::kNone, 0444,
                 "Permission denied", false},
        SaveCase{"ReadOnlyFileInAReadOnlyFolderRefused", true, [] { Old("ro/f", 0444); }, "ro/f",
                 "ro/f", Commit::kNone, 0444, "Permission denied", false},
        // The two where the folder is all that stands in the way.
        SaveCase{"NoFileInAReadOnlyFolder", true, [] {}, "ro/f", "ro/f", Commit::kNone,
                 std::nullopt, "Permission denied", true},
        SaveCase{"DanglingLinkIntoAReadOnlyFolder", true, [] { fs::create_symlink("ro/f", "f"); },
                 "f", "ro/f", Commit::kNone, std::nullopt, "Permission denied", true},
        SaveCase{"LinkLoop", false, [] { fs::create_symlink("f", "f"); }, "f", "f", Commit::kNone,
                 std::nullopt, "Too many levels of symbolic links", false},
        SaveCase{"Directory", false, [] { fs::create_directories("f/keep"); }, "f", "f",
                 Commit::kNone, std::nullopt, "Is a directory", false},
        // Opened for writing, a FIFO would wait for a reader: the alarm ends a save that blocks.
        SaveCase{"Fifo", false, [] { ASSERT_EQ(mkfifo("f", 0644), 0); }, "f", "f", Commit::kNone,
                 0644, "not a regular file", false},
        SaveCase{"LinkToADevice", true, [] { fs::create_symlink("/dev/null", "f"); }, "f",
                 "/dev/null", Commit::kNone, std::nullopt, "not a regular file", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileLayer, SaveFailingPartWayRemovesItsTemporaryAndKeepsTheOldFile) {
  Write("f", kOldBytes);
  const test_child::ChildResult r = InChild(false, [] {
    // A full disk, which stops root too: no file may grow past 0 bytes.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit none{0, 0};
    setrlimit(RLIMIT_FSIZE, &none);
    platform::WriteStream stream("f");
    stream.WriteInt(9);
    std::string reason;
    const bool saved = stream.Close(&reason);
    std::fprintf(stderr, "saved %d, folder refused %d, %s", saved, stream.FolderRefused(),
                 reason.c_str());
    std::_Exit(0);
  });
  EXPECT_EQ(r.err, "saved 0, folder refused 0, File too large");
  EXPECT_EQ(Read("f"), kOldBytes);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"f"});
}

struct OpenCase {
  const char* name;
  std::function<void()> setup;
  // nullopt: Open gives no stream.
  std::optional<std::int64_t> size;
  // What the path is, and why no stream came: "missing", or the reason for a file that is there.
  platform::PathKind kind;
  const char* failure;
};

void PrintTo(const OpenCase& c, std::ostream* os) {
  *os << c.name;
}

class Open : public FileLayer, public testing::WithParamInterface<OpenCase> {};

// Only a regular file opens, and nothing blocks: the alarm in the child ends an Open that waits.
// A file that is there and does not open is told from one that is not there.
TEST_P(Open, GivesAStreamOnlyForARegularFile) {
  GetParam().setup();
  const std::optional<std::int64_t> size = GetParam().size;
  const test_child::ChildResult r = InChild(false, [size] {
    platform::ReadStream::Failure failure;
    const auto stream = platform::ReadStream::Open("f", &failure);
    const bool right = size ? stream && stream->Size() == *size : !stream;
    if (!stream) std::fputs(failure.missing ? "missing" : failure.reason.c_str(), stderr);
    std::_Exit(right ? 0 : 1);
  });
  EXPECT_TRUE(test_child::EndedWell(r)) << test_child::Describe(r.status);
  EXPECT_EQ(r.err, GetParam().failure);
  EXPECT_EQ(platform::KindOf("f"), GetParam().kind);
}

using platform::PathKind;

INSTANTIATE_TEST_SUITE_P(
    Cases, Open,
    testing::Values(OpenCase{"Missing", [] {}, std::nullopt, PathKind::kMissing, "missing"},
                    OpenCase{"Empty", [] { Write("f", ""); }, 0, PathKind::kFile, ""},
                    OpenCase{"File", [] { Write("f", kOldBytes); }, 29, PathKind::kFile, ""},
                    OpenCase{"LinkToAFile",
                             [] {
                               Write("g", kOldBytes);
                               fs::create_symlink("g", "f");
                             },
                             29, PathKind::kFile, ""},
                    OpenCase{"LinkToNothing", [] { fs::create_symlink("g", "f"); }, std::nullopt,
                             PathKind::kMissing, "missing"},
                    OpenCase{"LinkToItself", [] { fs::create_symlink("f", "f"); }, std::nullopt,
                             PathKind::kOther, "Too many levels of symbolic links"},
                    OpenCase{"Fifo", [] { ASSERT_EQ(mkfifo("f", 0644), 0); }, std::nullopt,
                             PathKind::kPipe, "not a regular file"},
                    OpenCase{"Directory", [] { fs::create_directory("f"); }, std::nullopt,
                             PathKind::kFolder, "Is a directory"},
                    OpenCase{"Device", [] { fs::create_symlink("/dev/zero", "f"); }, std::nullopt,
                             PathKind::kDevice, "not a regular file"}),
    [](const auto& info) { return std::string(info.param.name); });

// An unreadable file is there: it must never pass for a missing one.
TEST_F(FileLayer, AFileThatCannotBeReadIsNotMissing) {
  Write("f", kOldBytes);
  ASSERT_EQ(chmod("f", 0200), 0);
  if (geteuid() == 0) test_child::GiveAwayTree(dir_);
  const test_child::ChildResult r = InChild(true, [] {
    platform::ReadStream::Failure failure;
    const bool opened = platform::ReadStream::Open("f", &failure) != nullptr;
    std::fputs(failure.missing ? "missing" : failure.reason.c_str(), stderr);
    std::_Exit(opened ? 1 : 0);
  });
  EXPECT_TRUE(test_child::EndedWell(r)) << test_child::Describe(r.status);
  EXPECT_EQ(r.err, "Permission denied");
}

TEST_F(FileLayer, FullPathNamesTheFileFromAnywhere) {
  const std::string here = fs::current_path().string();
  const std::pair<const char*, std::string> cases[] = {
      {"progress", here + "/progress"},
      {"", here},
      {".", here},
      {"res\\lvl\\1.lvl", here + "/res/lvl/1.lvl"},
      {"a/./b/../c/", here + "/a/c"},
      {"/x//y/./", "/x/y"},
      {"/../..", "/"},
      {"/", "/"},
  };
  for (const auto& [path, full] : cases) EXPECT_EQ(platform::FullPath(path), full) << path;
}

// Each folder made is its owner's only; one already there keeps its mode.
TEST_F(FileLayer, MakeFoldersMakesTheMissingOnesForTheOwner) {
  fs::create_directory("old");
  ASSERT_EQ(chmod("old", 0755), 0);
  const mode_t mask = umask(0077 | 0200);  // a mask that would take the owner's own writing
  std::string reason;
  const bool made = platform::MakeFolders(dir_.string() + "/old/new/newer", &reason);
  umask(mask);
  ASSERT_TRUE(made) << reason;
  auto mode = [](const char* p) {
    struct stat st {};
    return stat(p, &st) == 0 ? st.st_mode & 07777 : 0;
  };
  EXPECT_EQ(mode("old"), 0755u);
  EXPECT_EQ(mode("old/new"), 0700u);
  EXPECT_EQ(mode("old/new/newer"), 0700u);
  EXPECT_TRUE(platform::MakeFolders("old/new", &reason)) << "one that is there";

  Write("file", "x");
  EXPECT_FALSE(platform::MakeFolders("file", &reason));
  EXPECT_EQ(reason, "Not a directory");
  EXPECT_FALSE(platform::MakeFolders("file/below", &reason));
  EXPECT_EQ(reason, "Not a directory");
}

// The probe for a folder that cannot hold a new file: refused only where a save would be told
// so, and it leaves nothing behind.
TEST_F(FileLayer, FolderRefusesFileOnlyWhereASaveWouldBeRefused) {
  fs::create_directory("open");
  fs::create_directory("shut");
  if (geteuid() == 0) test_child::GiveAwayTree(dir_);
  ASSERT_EQ(chmod("shut", 0555), 0);
  const test_child::ChildResult r = InChild(true, [] {
    std::string reason;
    const bool open_refuses = platform::FolderRefusesFile("open/progress", &reason);
    const bool gone_refuses = platform::FolderRefusesFile("gone/progress", &reason);
    const bool shut_refuses = platform::FolderRefusesFile("shut/progress", &reason);
    std::fputs(reason.c_str(), stderr);
    std::_Exit(!open_refuses && !gone_refuses && shut_refuses ? 0 : 1);
  });
  chmod("shut", 0700);
  EXPECT_TRUE(test_child::EndedWell(r)) << test_child::Describe(r.status) << r.err;
  EXPECT_EQ(r.err, "Permission denied");
  EXPECT_TRUE(fs::is_empty("open")) << "the probe's file is removed";
}

TEST_F(FileLayer, ReadsLittleEndianValuesAndStopsAtTheEnd) {
  Write("f", std::string("\x04\x03\x02\x01\xff\xff\xff\x7f\x00\x00\x00\x80\xf9", 13));
  const auto stream = platform::ReadStream::Open("f");
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->ReadInt(), 0x01020304);
  EXPECT_EQ(stream->ReadInt(), 0x7fffffff);
  EXPECT_EQ(stream->ReadInt(), -0x7fffffff - 1);
  EXPECT_EQ(stream->Remaining(), 1);
  EXPECT_FALSE(stream->Failed());
  EXPECT_EQ(stream->ReadInt(), 0) << "one byte is no value";
  EXPECT_TRUE(stream->Failed());
}

TEST_F(FileLayer, ReadGivesAtMostWhatIsAskedAndWhatIsThere) {
  Write("f", "0123456789");
  const auto stream = platform::ReadStream::Open("f");
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->Read(0), "");
  EXPECT_EQ(stream->Read(4), "0123");
  EXPECT_EQ(stream->Read(std::int64_t{1} << 40), "456789") << "no memory for bytes not there";
  EXPECT_EQ(stream->Read(4), "");
  EXPECT_FALSE(stream->Failed());
}

// A save then a read, across the extremes of the format.
TEST_F(FileLayer, WhatASaveWritesReadsBack) {
  const std::int32_t values[] = {0, 1, -1, 2147483647, -2147483647 - 1, 0x01020304};
  platform::WriteStream out("f");
  for (const std::int32_t v : values) out.WriteInt(v);
  std::string reason;
  ASSERT_TRUE(out.Close(&reason)) << reason;
  EXPECT_EQ(Read("f").substr(20), std::string("\x04\x03\x02\x01", 4)) << "least significant first";
  const auto in = platform::ReadStream::Open("f");
  ASSERT_TRUE(in);
  for (const std::int32_t v : values) EXPECT_EQ(in->ReadInt(), v);
  EXPECT_EQ(in->Remaining(), 0);
}

struct DataDirCase {
  const char* name;
  const char* xdg_data_home;  // nullptr: unset
  const char* home;           // nullptr: unset
  const char* dir;            // nullptr: from the password file
  // Where to try next when the first cannot be made or written; nullptr: nowhere.
  const char* next;
};

TEST(UserDataDir, FollowsTheDataHomeThenHome) {
  const DataDirCase cases[] = {
      {"data home", "/data", "/home/p", "/data/skerrilan", "/home/p/.local/share/skerrilan"},
      {"empty data home", "", "/home/p", "/home/p/.local/share/skerrilan", nullptr},
      {"relative data home is ignored", "data", "/home/p", "/home/p/.local/share/skerrilan",
       nullptr},
      {"no data home", nullptr, "/home/p/", "/home/p/.local/share/skerrilan", nullptr},
      {"data home that is the usual place", "/home/p/.local/share", "/home/p",
       "/home/p/.local/share/skerrilan", nullptr},
      {"home at the root", nullptr, "/", "/.local/share/skerrilan", nullptr},
      {"no home at all", nullptr, nullptr, nullptr, nullptr},
  };
  for (const DataDirCase& c : cases) {
    SCOPED_TRACE(c.name);
    const test_child::ChildResult r = InChild(false, [&c] {
      auto set = [](const char* name, const char* value) {
        if (value) {
          setenv(name, value, 1);
        } else {
          unsetenv(name);
        }
      };
      set("XDG_DATA_HOME", c.xdg_data_home);
      set("HOME", c.home);
      for (const std::string& dir : platform::UserDataDirs()) {
        std::fputs((dir + "\n").c_str(), stderr);
      }
      std::_Exit(0);
    });
    const std::string first = r.err.substr(0, r.err.find('\n'));
    const std::string rest = r.err.substr(first.size() + 1);
    if (c.dir) {
      EXPECT_EQ(first, c.dir);
    } else {
      EXPECT_TRUE(first.ends_with("/.local/share/skerrilan"))
          << "the home from the password file: " << r.err;
    }
    EXPECT_EQ(rest, c.next ? std::string(c.next) + "\n" : "");
  }
}

}  // namespace
