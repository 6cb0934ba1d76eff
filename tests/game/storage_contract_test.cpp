// The storage contract over the files and over memory. The files are in a folder of their own,
// not the working directory, which stays untouched.

#include <stdlib.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/file_storage.h"
#include "game/storage.h"
#include "tests/game/storage_contract.h"

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// mkdtemp makes a folder with a unique name in place of the X's; on failure the path is empty.
// res/lvl is created up front because PutLevel writes level files there.
fs::path ScratchDir() {
  std::string tmpl = (fs::temp_directory_path() / "skerrilan-storage-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return {};
  fs::create_directories(fs::path(tmpl) / "res" / "lvl");
  return tmpl;
}

class FileKind {
 public:
  static constexpr const char* kName = "Files";
  // Removes the whole scratch folder when the kind is destroyed. The error code keeps a failed
  // removal from throwing out of the destructor.
  ~FileKind() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  game::Storage& Get() { return storage_; }
  void PutLevel(std::int32_t n, const std::string& bytes) {
    WriteFile(dir_ / "res" / "lvl" / (std::to_string(n) + ".lvl"), bytes);
  }
  std::vector<std::pair<std::string, std::function<void()>>> Damages() {
    const fs::path progress = dir_ / "progress";
    // An empty file and a three-byte one, each too short to hold a four-byte level number.
    return {{"empty", [progress] { WriteFile(progress, ""); }},
            {"three bytes", [progress] { WriteFile(progress, std::string("\x05\x00\x00", 3)); }}};
  }
  // A full disk, which stops root too: no file may grow past 0 bytes.
  bool RefuseSaves(bool refuse) {
    // Static, so the limit saved when saves are refused is the one restored when they are allowed
    // again.
    static rlimit before{};
    if (refuse) {
      getrlimit(RLIMIT_FSIZE, &before);
      // With SIGXFSZ ignored, a write past the size limit fails with an error instead of ending
      // the test process.
      std::signal(SIGXFSZ, SIG_IGN);
      // The soft limit drops to 0 while the hard limit is kept, so the later call can raise the
      // limit back.
      const rlimit none{0, before.rlim_max};
      return setrlimit(RLIMIT_FSIZE, &none) == 0;
    }
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, SIG_DFL);
    return true;
  }

 private:
  // Declared before storage_, so the folder exists when storage_ is built from its path; swapping
  // the two would hand storage_ an empty path.
  const fs::path dir_ = ScratchDir();
  game::FileStorage storage_{dir_.string()};
};

class MemoryKind {
 public:
  static constexpr const char* kName = "Memory";
  game::Storage& Get() { return storage_; }
  void PutLevel(std::int32_t n, const std::string& bytes) { storage_.PutLevel(n, bytes); }
  std::vector<std::pair<std::string, std::function<void()>>> Damages() { return {}; }
  // Memory cannot refuse a save, so the refusal test skips for this kind.
  bool RefuseSaves(bool) { return false; }

 private:
  game::MemoryStorage storage_;
};

using Kinds = testing::Types<FileKind, MemoryKind>;

}  // namespace

namespace storage_contract {
INSTANTIATE_TYPED_TEST_SUITE_P(Game, StorageContract, Kinds, KindName);
}  // namespace storage_contract
