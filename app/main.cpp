// Start-up, the frame loop and the end of the program.

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "app/frame_loop.h"
#include "game/files.h"
#include "game/model.h"
#include "platform/app_title.h"
#include "platform/canvas.h"
#include "platform/frame_timer.h"
#include "platform/image.h"
#include "platform/process.h"
#include "platform/sdl_window.h"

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

// The pace of the frame timer when there is none: 16 ms deadlines, sleeping in the event wait.
void WaitWithoutTimer(platform::SdlWindow& window) {
  using Clock = std::chrono::steady_clock;
  static auto next = Clock::now();
  next += std::chrono::milliseconds(16);
  for (auto now = Clock::now(); now < next; now = Clock::now()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
    window.WaitEvents(static_cast<int>(left));
  }
}

}  // namespace

int main() {
  std::string reason;
  if (!platform::ChangeToExecutableDir(&reason)) {
    std::fprintf(stderr, "skerrilan: warning: %s; using the current directory\n", reason.c_str());
  }
  platform::SetAppTitle("Skerrilan");
  Session s;
  if (const int status = InitGame(s); status != app::kExitOk) return status;
  return app::FrameLoop(*s.window, *s.window, s.canvas, [&] {
    if (game::FrameTimer) {
      game::FrameTimer->Wait();
    } else {
      WaitWithoutTimer(*s.window);
    }
  });
}
