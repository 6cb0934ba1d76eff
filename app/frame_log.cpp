// Collecting the frame log in memory and writing it once the game ends.
#include "app/frame_log.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/printable.h"

namespace app {

FrameLog::FrameLog(std::function<std::uint64_t()> uploads, std::string path)
    : uploads_now_(std::move(uploads)), path_(std::move(path)) {
  // With 65536 entries reserved, about seventeen minutes of 16 ms frames are logged before the
  // vector must grow.
  frames_.reserve(1 << 16);
}

std::unique_ptr<FrameLog> FrameLog::FromEnvironment(std::function<std::uint64_t()> uploads) {
  const char* path = std::getenv("SKERRILAN_FRAME_LOG");
  // An unset or empty variable means no log, and then FrameDone and Write are never called.
  if (!path || !*path) return nullptr;
  return std::make_unique<FrameLog>(std::move(uploads), path);
}

void FrameLog::FrameDone() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const std::uint64_t uploads = uploads_now_();
  // A frame counts as uploaded when the screen's count moved since the previous frame; the first
  // frame compares against zero.
  frames_.push_back({std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec, uploads != uploads_});
  uploads_ = uploads;
}

void FrameLog::Write() const {
  std::FILE* out = std::fopen(path_.c_str(), "w");
  // A file that cannot be opened loses the whole log; the game's exit status is unchanged.
  if (!out) {
    std::fprintf(stderr, "skerrilan: cannot write the frame log %s\n",
                 platform::Printable(path_).c_str());
    return;
  }
  // Each frame is one line: its nanoseconds, then 1 or 0.
  for (const auto& f : frames_) std::fprintf(out, "%lld %d\n", (long long)f.ns, f.uploaded);
  std::fclose(out);
}

}  // namespace app
