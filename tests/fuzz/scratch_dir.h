#pragma once

// Every target reads its input from a real file, as the game does, so each fuzzing process
// works in a directory of its own. It prefers memory-backed /dev/shm: the progress file is
// fsynced on every save.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fuzz {

// Call from LLVMFuzzerInitialize with its arguments: the input files and corpus directories named
// on the command line are made absolute first, so they still resolve from the scratch directory.
inline void EnterScratchDir(int* argc, char*** argv) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (int i = 1; i < *argc; ++i) {
    char*& arg = (*argv)[i];
    if (arg[0] != '-') arg = strdup(fs::absolute(arg).c_str());
  }
  const fs::path base =
      fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string tmpl = (base / "skerrilan-fuzz-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    std::perror("skerrilan fuzz: mkdtemp");
    std::abort();
  }
  fs::create_directories(fs::path(tmpl) / "res" / "lvl");
  fs::current_path(tmpl);
  // The directory goes when the process ends normally; a crash leaves it for a look.
  static const std::string dir = tmpl;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  });
}

inline void WriteFile(const char* path, const unsigned char* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace fuzz
