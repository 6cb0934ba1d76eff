// The game's frames, for the desktop's loop and for a browser's own schedule.

#include "app/frame_loop.h"

#include <cstddef>
#include <cstdint>

#include "game/files.h"
#include "game/model.h"
#include "game/rules.h"
#include "game/state.h"
#include "platform/input.h"

namespace app {

bool GameLoop::Step() {
  if (input_.KeyHits(platform::kKeyEscape) != 0) return false;
  if (input_.CloseRequested() != 0) return false;
  // R starts the level again as a new start of the program would, which helps most where the
  // rules leave a level that can no longer be finished. The closing screen has no level.
  game::GameState& state = game_.State;
  game::GameContext& context = game_.Context;
  if (input_.KeyHits(kKeyRestart) != 0 && state.Finished == 0) {
    if (game::LoadLevel(state, context, state.Level) == game::kLevelBroken) {
      status_ = kExitBrokenLevel;
      return false;
    }
    // A restart is a new start of the level: nothing to take back.
    history_ = {};
  }
  if (!history_.Started() && state.Finished == 0) history_.Start(state);
  UndoRedo();
  const std::int32_t level = state.Level, finished = state.Finished;
  const std::size_t done = state.DoneLines ? state.DoneLines->size() : 0;
  game::UpdateGame(state, context);
  if (state.Level != level || state.Finished != finished) {
    history_ = {};
    if (state.Finished == 0) history_.Start(state);
  } else if (state.DoneLines && state.DoneLines->size() > done) {
    history_.Committed(state);
  }
  // The broken file has been reported and the progress already holds its number; the state
  // left behind is the previous level's, so stop rather than play on in it.
  if (context.BrokenLevel != 0) {
    status_ = kExitBrokenLevel;
    return false;
  }
  // An unchanged frame is neither drawn nor presented again: the screen still shows it, and
  // repaints it whenever the window system asks. The canvas stays cleared for the next one.
  scene_.Render(canvas_, screen_, state, context.EndImage.get());
  return true;
}

void GameLoop::UndoRedo() {
  const int undo = input_.KeyHits(platform::kCtrl + 'Z') + input_.KeyHits(platform::kKeyBackspace);
  const int redo = input_.KeyHits(platform::kCtrl + 'Y') +
                   input_.KeyHits(platform::kCtrl + platform::kShift + 'Z');
  if (game_.State.Finished != 0 || !history_.Started()) return;
  bool moved = false;
  for (int i = 0; i < undo; ++i) moved = history_.Undo(game_.State) || moved;
  for (int i = 0; i < redo; ++i) moved = history_.Redo(game_.State) || moved;
  if (!moved) return;
  // As a level start places it; where the pointer cannot be moved, steering goes on from where
  // it is, relative to the restored free ends. A press made before does not commit here.
  input_.MoveMouse(platform::SaturatedInt(game_.State.PointerX),
                   platform::SaturatedInt(game_.State.PointerY));
  input_.DiscardMouse();
}

int GameLoop::Finish() {
  if (status_ == kExitOk) game::SaveProgress(game_.State, game_.Context);
  return status_;
}

int FrameLoop(game::Game& game, platform::Input& input, platform::Screen& screen,
              platform::Canvas& canvas, const std::function<void()>& wait) {
  GameLoop loop(game, input, screen, canvas);
  while (loop.Step()) wait();
  return loop.Finish();
}

}  // namespace app
