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
};

void PrintTo(const OpenCase& c, std::ostream* os) {
  *os << c.name;
}

class Open : public FileLayer, public testing::WithParamInterface<OpenCase> {};

// Only a regular file opens, and nothing blocks: the alarm in the child ends an Open that waits.
TEST_P(Open, GivesAStreamOnlyForARegularFile) {
  GetParam().setup();
  const std::optional<std::int64_t> size = GetParam().size;
  const test_child::ChildResult r = InChild(false, [size] {
    const auto stream = platform::ReadStream::Open("f");
    const bool right = size ? stream && stream->Size() == *size : !stream;
    std::_Exit(right ? 0 : 1);
  });
  EXPECT_TRUE(test_child::EndedWell(r)) << test_child::Describe(r.status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Open,
    testing::Values(OpenCase{"Missing", [] {}, std::nullopt},
                    OpenCase{"Empty", [] { Write("f", ""); }, 0},
                    OpenCase{"File", [] { Write("f", kOldBytes); }, 29},
                    OpenCase{"LinkToAFile",
                             [] {
                               Write("g", kOldBytes);
                               fs::create_symlink("g", "f");
                             },
                             29},
                    OpenCase{"Fifo", [] { ASSERT_EQ(mkfifo("f", 0644), 0); }, std::nullopt},
                    OpenCase{"Directory", [] { fs::create_directory("f"); }, std::nullopt},
                    OpenCase{"Device", [] { fs::create_symlink("/dev/zero", "f"); }, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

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
};

TEST(UserDataDir, FollowsTheDataHomeThenHome) {
  const DataDirCase cases[] = {
      {"data home", "/data", "/home/p", "/data/skerrilan"},
      {"empty data home", "", "/home/p", "/home/p/.local/share/skerrilan"},
      {"relative data home is ignored", "data", "/home/p", "/home/p/.local/share/skerrilan"},
      {"no data home", nullptr, "/home/p/", "/home/p/.local/share/skerrilan"},
      {"home at the root", nullptr, "/", "/.local/share/skerrilan"},
      {"no home at all", nullptr, nullptr, nullptr},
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
      std::fputs(platform::UserDataDir().c_str(), stderr);
      std::_Exit(0);
    });
    if (c.dir) {
      EXPECT_EQ(r.err, c.dir);
    } else {
      EXPECT_TRUE(r.err.ends_with("/.local/share/skerrilan"))
          << "the home from the password file: " << r.err;
    }
  }
}

}  // namespace
