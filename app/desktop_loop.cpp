// The desktop's start, frame pace and frame log after the window opens.
#include "app/desktop_loop.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/daily_making.h"
#include "app/daily_play.h"
#include "app/frame_log.h"
#include "app/frame_loop.h"
#include "app/startup.h"
#include "game/state.h"
#include "platform/canvas.h"
#include "platform/tick_grid.h"

namespace app {

int RunDesktopGame(const DesktopStart& start, platform::Input& input, platform::Screen& screen,
                   const DesktopPace& pace) {
  // The run still goes on and falls back to sleeping in the window's event wait.
  if (!pace.timer_wait) std::fprintf(stderr, "skerrilan: no frame timer; pacing by sleeps\n");
  const auto steady_ns = [] {
    return std::uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
  };
  // The grid starts at the current steady time, so the first tick is due one step from now.
  platform::TickGrid pacer(16, 1'000'000'000, steady_ns());
  const auto wait = [&] {
    if (pace.timer_wait) {
      pace.timer_wait();
    } else {
      // Waiting in the window's event wait, rather than in a plain sleep, keeps the window's
      // events dispatched until the tick is due.
      pacer.Wait(steady_ns, [&](std::uint64_t due, std::uint64_t now) {
        pace.wait_events(int(pacer.MsUntil(due, now)));
      });
    }
  };
  game::Storage* storage = start.Storage();
  std::unique_ptr<game::Storage> daily;
  if (start.daily) {
    std::optional<game::DailyLevel> level;
    std::string problem;
    {
      // The scope ends the maker, which stops the generator and joins its thread, before the level
      // is used or the run returns early on Escape or close.
      DailyMaker maker(*start.daily);
      if (!ShowWhileMaking([&] { return maker.Ready(); }, input, screen, wait)) return kExitOk;
      level = maker.Take(&problem);
    }
    // No level for the date: the reason goes to stderr, and also to the back end's tell where
    // stderr may be out of sight.
    if (!level) {
      const std::string line = "--daily: no level for " + start.daily->Text() + ": " + problem;
      std::fprintf(stderr, "skerrilan: %s\n", line.c_str());
      if (pace.tell) pace.tell(line);
      return kExitBrokenLevel;
    }
    // The daily storage keeps its bests through the player's files; it is declared before the
    // game, so it is destroyed after the game that points at it.
    daily = DailyLevelStorage(*start.daily, std::move(*level), *start.files);
    storage = daily.get();
  }
  platform::Canvas canvas;
  game::Game game;
  game.Context.StorageSource = storage;
  if (const int status = StartGame(game, canvas, &input); status != kExitOk) return status;
  // The message is shown only where the back end has a way to tell the player.
  if (!game.Context.MissingLevels.empty() && pace.tell) {
    pace.tell("The level folder " + game.Context.MissingLevels +
              " is missing, so there is no level to play. The level you reached is kept: "
              "reinstall the game to play on.");
  }
  std::unique_ptr<FrameLog> log = FrameLog::FromEnvironment(pace.uploads);
  const int status = FrameLoop(game, input, screen, canvas, [&] {
    // The log marks each frame before the wait, so its time is the frame's end and not the end of
    // the pause.
    if (log) log->FrameDone();
    wait();
  });
  // The log is written once, after the last frame, so the frames themselves touch no file.
  if (log) log->Write();
  return status;
}

}  // namespace app
