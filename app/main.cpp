// Start-up, the frame loop and the end of the program.

#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/frame_loop.h"
#include "game/files.h"
#include "game/model.h"
#include "platform/app_title.h"
#include "platform/canvas.h"
#include "platform/frame_timer.h"
#include "platform/image.h"
#include "platform/process.h"
#include "platform/sdl_window.h"
#include "platform/sleep_pacer.h"

namespace {

constexpr const char* kEndImagePath = "res\\gfx\\end.png";

// Stands in for a missing or undecodable end image so that ends stay visible and tinted.
std::shared_ptr<platform::Image> MakeDiscMarker() {
  constexpr int kRadius = 10;
  constexpr int kSize = 2 * kRadius + 1;
  auto image = std::make_shared<platform::Image>();
  image->Width = image->Height = kSize;
  image->HandleX = image->HandleY = kSize * 0.5f;
  image->Pixels.resize(kSize * kSize);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const int dx = x - kRadius, dy = y - kRadius;
      image->Pixels[y * kSize + x] = dx * dx + dy * dy <= kRadius * kRadius ? 0xFFFFFFFF : 0;
    }
  }
  return image;
}

struct Session {
  std::unique_ptr<platform::SdlWindow> window;
  platform::Canvas canvas;
};

// Opens the window and sets up drawing, timer, image, progress and the first level. Gives an
// exit status when the program cannot go on.
int InitGame(Session& s) {
  std::string error;
  s.window = platform::SdlWindow::Open(platform::Canvas::kWidth, platform::Canvas::kHeight, &error);
  if (!s.window) {
    std::fprintf(stderr, "skerrilan: cannot open the window: %s\n", error.c_str());
    return app::kExitNoWindow;
  }
  s.canvas.SetClearColor(255, 255, 255);
  game::FrameTimer = platform::FrameTimer::Create(60.0f, s.window.get());
  if (!game::FrameTimer) std::fprintf(stderr, "skerrilan: no frame timer; pacing by sleeps\n");
  constexpr bool kAutoMidHandle = true;
  game::EndImage = platform::LoadImage(kEndImagePath, kAutoMidHandle, &error);
  if (!game::EndImage) {
    std::fprintf(stderr, "skerrilan: warning: %s; ends are drawn as plain discs\n", error.c_str());
    game::EndImage = MakeDiscMarker();
  }
  s.canvas.SetLineWidth(2.0f);
  game::InputSource = s.window.get();
  game::LoadProgress();
  if (game::LoadLevel(game::Level) == game::kLevelBroken) return app::kExitBrokenLevel;
  // No colour has been set yet, and the default white would vanish on the white background.
  if (game::Finished != 0) s.canvas.SetColor(64, 64, 64);
  return app::kExitOk;
}

// Opt-in for tools/perf-compare and tools/soak: with SKERRILAN_FRAME_LOG=path set, each frame
// adds the wall-clock time at its end (ns since the epoch) and whether it uploaded a picture (1)
// or left the one on show (0); the lines are written to that file when the game ends.
class FrameLog {
 public:
  FrameLog(const platform::SdlWindow& window, const char* path) : window_(window), path_(path) {
    frames_.reserve(1 << 16);
  }
  void FrameDone() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const std::uint64_t uploads = window_.Uploads();
    frames_.push_back({std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec, uploads != uploads_});
    uploads_ = uploads;
  }
  void Write() const {
    std::FILE* out = std::fopen(path_.c_str(), "w");
    if (!out) {
      std::fprintf(stderr, "skerrilan: cannot write the frame log %s\n", path_.c_str());
      return;
    }
    for (const auto& f : frames_) std::fprintf(out, "%lld %d\n", (long long)f.ns, f.uploaded);
    std::fclose(out);
  }

 private:
  struct Entry {
    std::int64_t ns;
    bool uploaded;
  };
  const platform::SdlWindow& window_;
  std::string path_;
  std::uint64_t uploads_ = 0;
  std::vector<Entry> frames_;
};

}  // namespace

int main() {
  std::string reason;
  if (!platform::ChangeToExecutableDir(&reason)) {
    std::fprintf(stderr, "skerrilan: warning: %s; using the current directory\n", reason.c_str());
  }
  platform::SetAppTitle("Skerrilan");
  Session s;
  if (const int status = InitGame(s); status != app::kExitOk) return status;
  std::unique_ptr<FrameLog> log;
  if (const char* path = std::getenv("SKERRILAN_FRAME_LOG"); path && *path) {
    log = std::make_unique<FrameLog>(*s.window, path);
  }
  // Without a frame timer: the same 16 ms pace, sleeping in the window's event wait.
  platform::SleepPacer pacer(
      std::chrono::milliseconds(16), [] { return platform::SleepPacer::Clock::now(); },
      [&](int ms) { s.window->WaitEvents(ms); });
  const int status = app::FrameLoop(*s.window, *s.window, s.canvas, [&] {
    if (log) log->FrameDone();
    if (game::FrameTimer) {
      game::FrameTimer->Wait();
    } else {
      pacer.Wait();
    }
  });
  if (log) log->Write();
  return status;
}
