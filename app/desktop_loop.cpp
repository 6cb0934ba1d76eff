// The desktop's start, frame pace and frame log after the window opens.
#include "app/desktop_loop.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/frame_log.h"
#include "app/frame_loop.h"
#include "app/startup.h"
#include "game/state.h"
#include "platform/canvas.h"
#include "platform/tick_grid.h"

namespace app {

int RunDesktopGame(game::Storage* storage, platform::Input& input, platform::Screen& screen,
                   const DesktopPace& pace) {
  if (!pace.timer_wait) std::fprintf(stderr, "skerrilan: no frame timer; pacing by sleeps\n");
  platform::Canvas canvas;
  game::Game game;
  game.Context.StorageSource = storage;
  if (const int status = StartGame(game, canvas, &input); status != kExitOk) return status;
  if (!game.Context.MissingLevels.empty() && pace.tell) {
    pace.tell("The level folder " + game.Context.MissingLevels +
              " is missing, so there is no level to play. The level you reached is kept: "
              "reinstall the game to play on.");
  }
  std::unique_ptr<FrameLog> log = FrameLog::FromEnvironment(pace.uploads);
  const auto steady_ns = [] {
    return std::uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
  };
  platform::TickGrid pacer(16, 1'000'000'000, steady_ns());
  const int status = FrameLoop(game, input, screen, canvas, [&] {
    if (log) log->FrameDone();
    if (pace.timer_wait) {
      pace.timer_wait();
    } else {
      pacer.Wait(steady_ns, [&](std::uint64_t due, std::uint64_t now) {
        pace.wait_events(int(pacer.MsUntil(due, now)));
      });
    }
  });
  if (log) log->Write();
  return status;
}

}  // namespace app
