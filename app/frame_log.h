// The opt-in log of frame times and uploads that the measuring tools read.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace app {

// Opt-in for tools/perf-compare and tools/soak: with SKERRILAN_FRAME_LOG=path set, each frame
// adds the wall-clock time at its end (ns since the epoch) and whether it uploaded a picture (1)
// or left the one on show (0); the lines are written to that file when the game ends.
class FrameLog {
 public:
  // `uploads` counts the pictures the screen has sent so far.
  FrameLog(std::function<std::uint64_t()> uploads, std::string path);
  // The log SKERRILAN_FRAME_LOG names, or none when it is unset or empty.
  static std::unique_ptr<FrameLog> FromEnvironment(std::function<std::uint64_t()> uploads);
  void FrameDone();
  void Write() const;

 private:
  struct Entry {
    std::int64_t ns;
    bool uploaded;
  };
  std::function<std::uint64_t()> uploads_now_;
  std::string path_;
  std::uint64_t uploads_ = 0;
  std::vector<Entry> frames_;
};

}  // namespace app
