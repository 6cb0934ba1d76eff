// Files on Windows, on real files in a temporary folder named in more than ASCII.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "backends/win32/wide.h"
#include "platform/file_stream.h"
#include "platform/process.h"

namespace {

namespace fs = std::filesystem;
using platform::Narrow;
using platform::ReadStream;
using platform::WriteStream;

// Exercises the file and process helpers on real files. Before each test, a fixture makes a
// temporary folder for this process with a nested test folder, and it deletes both afterwards.
// Tests write through Save, which returns the close's failure reason, and inspect the raw result
// with Bytes. Cases cover replacing a file whole, backslash paths, removing stale temporaries,
// refusing what is not a writable plain file, and moving the working directory to the executable's
// folder.
class Win32Files : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps concurrent runs apart; tests use the inner folder, and TearDown removes
    // its parent.
    dir_ = fs::temp_directory_path() /
           (L"Spiele und so " + std::to_wstring(GetCurrentProcessId())) / L"Skerriläñ";
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // Clears attributes first, since a read-only file left by one case would otherwise stop
    // remove_all.
    for (const auto& e : fs::recursive_directory_iterator(dir_.parent_path())) {
      SetFileAttributesW(e.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(dir_.parent_path());
  }
  // The stream layer is handed narrow strings, converted from the wide path by Narrow.
  std::string Path(const wchar_t* name) const { return Narrow((dir_ / name).wstring()); }
  // Saves the number; the reason when it fails, else "".
  static std::string Save(const std::string& path, std::int32_t value) {
    WriteStream out(path);
    out.WriteInt(value);
    std::string reason;
    // An empty result means success, so a failure without a reason is given words to keep it from
    // passing.
    return out.Close(&reason) ? "" : reason.empty() ? "failed without a reason" : reason;
  }
  static std::string Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  fs::path dir_;
};

TEST_F(Win32Files, SaveReplacesTheFileWholeUnderAWideFolderName) {
  // Once new, once over an old file longer than four bytes, once more over that.
  { std::ofstream(dir_ / L"progress", std::ios::binary) << "0123456789"; }
  EXPECT_EQ(Save(Path(L"progress"), 7), "");
  // The int lands as four little-endian bytes, and the old ten bytes are gone, so the save
  // replaces the file rather than writing over its start.
  EXPECT_EQ(Bytes(dir_ / L"progress"), std::string("\x07\0\0\0", 4));
  EXPECT_EQ(Save(Path(L"progress"), -2), "");
  auto again = ReadStream::Open(Path(L"progress"));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->Size(), 4);
  EXPECT_EQ(again->ReadInt(), -2);
  EXPECT_EQ(Save(Path(L"fresh"), 3), "");
  EXPECT_EQ(Bytes(dir_ / L"fresh").size(), 4u);
}

TEST_F(Win32Files, BackslashesSeparateFolders) {
  fs::create_directories(dir_ / L"res" / L"lvl");
  { std::ofstream(dir_ / L"res" / L"lvl" / L"1.lvl", std::ios::binary) << "abcd"; }
  // The backslashes are joined by hand, not by fs::path, so the stream layer itself must accept
  // them.
  std::string path = Path(L"res") + "\\lvl\\1.lvl";
  auto in = ReadStream::Open(path);
  ASSERT_TRUE(in);
  EXPECT_EQ(in->Read(in->Size()), "abcd");
}

TEST_F(Win32Files, StaleTemporariesGoButThePlayersOwnFilesStay) {
  for (const wchar_t* name :
       {L"progress.tmp-abc123", L"progress.backup", L"progress.tmp-toolong1"}) {
    std::ofstream(dir_ / name) << "x";
  }
  EXPECT_EQ(Save(Path(L"progress"), 5), "");
  EXPECT_FALSE(fs::exists(dir_ / L"progress.tmp-abc123"));
  EXPECT_TRUE(fs::exists(dir_ / L"progress.backup"));
  EXPECT_TRUE(fs::exists(dir_ / L"progress.tmp-toolong1"));
  int left = 0;
  for (const auto& e : fs::directory_iterator(dir_)) {
    left += e.path().filename().wstring().starts_with(L"progress.tmp-") ? 1 : 0;
  }
  // Exactly one leftover with the prefix means the save's own temporary is gone as well.
  EXPECT_EQ(left, 1) << "only the player's odd name may remain";
}

// What is there instead of a plain file, and what a save and a read must do with it.
struct Refusal {
  const char* name;
  std::function<std::string(const fs::path& dir)> make;  // gives the path to use
  const char* reason;
};

TEST_F(Win32Files, WhatIsNotAWritableFileIsRefusedAndLeftAlone) {
  const Refusal cases[] = {
      // A read-only file is the player's pin; Wine's MoveFileExW would replace it anyway.
      {"read-only file",
       [](const fs::path& d) {
         std::ofstream(d / L"pinned", std::ios::binary) << std::string("\x09\0\0\0", 4);
         SetFileAttributesW((d / L"pinned").c_str(), FILE_ATTRIBUTE_READONLY);
         return Narrow((d / L"pinned").wstring());
       },
       "Permission denied"},
      {"directory",
       [](const fs::path& d) {
         fs::create_directory(d / L"progress");
         return Narrow((d / L"progress").wstring());
       },
       "Is a directory"},
      {"console device", [](const fs::path& d) { return Narrow((d / L"CON").wstring()); },
       "not a regular file"},
      {"null device", [](const fs::path&) { return std::string("NUL"); }, "not a regular file"},
      {"missing folder",
       [](const fs::path& d) { return Narrow((d / L"gone" / L"progress").wstring()); },
       "No such file"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.make(dir_);
    // Only a regular file has bytes to compare afterwards; for the other obstacles the
    // unchanged-content check is skipped.
    const std::string before =
        fs::is_regular_file(platform::Widen(path)) ? Bytes(platform::Widen(path)) : "";
    const std::string reason = Save(path, 1);
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    if (!before.empty()) {
      EXPECT_EQ(Bytes(platform::Widen(path)), before);
    }
    // The read-only file can still be read, so only the other obstacles must also fail to open.
    if (std::string(c.name) != "read-only file") {
      EXPECT_EQ(ReadStream::Open(path), nullptr) << "opened for reading";
    }
  }
  // No refused save may leave its temporary behind in the folder.
  int temporaries = 0;
  for (const auto& e : fs::directory_iterator(dir_)) {
    temporaries += e.path().filename().wstring().find(L".tmp-") != std::wstring::npos;
  }
  EXPECT_EQ(temporaries, 0);
}

TEST(Win32Process, TheExecutablesFolderBecomesTheWorkingDirectory) {
  wchar_t exe[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, exe, MAX_PATH), 0u);
  const std::string dir = platform::ExecutableDir();
  EXPECT_EQ(platform::Widen(dir), fs::path(exe).parent_path().wstring());
  const fs::path before = fs::current_path();
  // Moves away from the executable's folder first, so the change is observable.
  SetCurrentDirectoryW(fs::temp_directory_path().c_str());
  std::string reason;
  EXPECT_TRUE(platform::ChangeToExecutableDir(&reason)) << reason;
  EXPECT_EQ(fs::current_path().wstring(), platform::Widen(dir));
  // Restores the directory, so later tests run where they began.
  fs::current_path(before);
}

}  // namespace
