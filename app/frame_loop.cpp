// The game's frames, for the desktop's loop and for a browser's own schedule.

#include "app/frame_loop.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/help.h"
#include "game/files.h"
#include "game/model.h"
#include "game/records.h"
#include "game/rules.h"
#include "game/state.h"
#include "game/storage.h"
#include "platform/canvas.h"
#include "platform/input.h"
#include "platform/screen.h"

namespace app {

bool GameLoop::Step() {
  if (input_.KeyHits(platform::kKeyEscape) != 0) return false;
  if (input_.CloseRequested() != 0) return false;
  // Before the F1 page, which on the closing word asks whether a level is there to go back to.
  if (!records_loaded_) LoadRecords();
  if (Help()) return true;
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
    NewLevel();
  }
  if (!ChooseLevel()) {
    status_ = kExitBrokenLevel;
    return false;
  }
  if (!history_.Started() && state.Finished == 0) history_.Start(state);
  UndoRedo();
  const std::int32_t level = state.Level, finished = state.Finished;
  const std::size_t done = state.DoneLines ? state.DoneLines->size() : 0;
  const int commits = history_.Commits();
  const bool fits = game::CommitFits(state);
  game::UpdateGame(state, context);
  if (state.Level != level || state.Finished != finished) {
    if (finished == 0) LeftLevel(level, commits);
    NewLevel();
  } else if (state.DoneLines && state.DoneLines->size() > done) {
    history_.Committed(state);
    hint_.Clear();
  } else if (!fits && state.MouseClicks == 1) {
    no_room_ = true;
  }
  // The hint plans from the state at the last commit: where the free ends are now changes
  // nothing.
  if (input_.KeyHits(kKeyHint) % 2 != 0 && state.Finished == 0 && history_.Started()) {
    hint_.Toggle(history_.PlanFrom());
  }
  hint_.Poll();
  shown_ = hint_.Shown();
  if (no_room_ && shown_.message.empty()) shown_.message = kNoRoom;
  // The broken file has been reported and the progress already holds its number; the state
  // left behind is the previous level's, so stop rather than play on in it.
  if (context.BrokenLevel != 0) {
    status_ = kExitBrokenLevel;
    return false;
  }
  // An unchanged frame is neither drawn nor presented again: the screen still shows it, and
  // repaints it whenever the window system asks. The canvas stays cleared for the next one.
  scene_.Render(canvas_, screen_, state, context.EndImage.get(), shown_);
  return true;
}

bool GameLoop::Help() {
  const bool toggle = input_.KeyHits(platform::kKeyF1) % 2 != 0;
  game::GameState& state = game_.State;
  if (!help_shown_ && !toggle) return false;
  // Paused: what the player does meanwhile is thrown away, but for F1 and Escape.
  auto throw_away = [&] {
    input_.MotionX();
    input_.MotionY();
    input_.LeftPresses();
    for (const int key : {kKeyRestart, kKeyHint, platform::kKeyBackspace, platform::kKeyPageUp,
                          platform::kKeyPageDown, platform::kCtrl + 'Z', platform::kCtrl + 'Y',
                          platform::kCtrl + platform::kShift + 'Z'}) {
      input_.KeyHits(key);
    }
  };
  if (help_shown_ && !toggle) {
    throw_away();
    return true;
  }
  canvas_.ResetClip();
  canvas_.Cls();
  if (help_shown_) {
    // Hidden: the scene starts over on the cleared canvas and shows the whole picture again.
    help_shown_ = false;
    scene_ = Scene();
    return false;
  }
  help_shown_ = true;
  throw_away();
  DrawGame(canvas_, state, game_.Context.EndImage.get(), shown_);
  DrawHelpPage(canvas_, Page());
  screen_.PresentAll(canvas_);
  return true;
}

HelpPage GameLoop::Page() {
  const game::GameState& state = game_.State;
  game::Storage& store = game_.Context.Store();
  // The closing word has no level and no rules: only what Page Up and Escape do there.
  if (state.Finished != 0) return MakeClosingHelpPage(store.Shared(), LastLevel() != 0);
  LevelFacts facts;
  std::string title;
  if (store.Shared()) {
    const game::Storage::AloneFacts alone = store.Alone();
    title = alone.Title;
    facts.Par = alone.Par;
    facts.FairPar = alone.FairPar;
  } else {
    const auto bytes = store.ReadLevel(state.Level);
    if (bytes) facts = ShippedLevelFacts(state.Level, bytes->Bytes);
    title = "Level " + std::to_string(state.Level) + (facts.Name.empty() ? "" : ": " + facts.Name);
  }
  return MakeHelpPage(state, title, facts, history_.Commits(), records_.For(state.Level),
                      hint_.Used());
}

void GameLoop::NewLevel() {
  history_ = game::History();
  no_room_ = false;
  // A restart keeps the count: the level is still being solved with what the hint showed.
  hint_.NewLevel(game_.State.Finished == 0 ? game_.State.Level : 0);
  if (game_.State.Finished == 0) history_.Start(game_.State);
}

namespace {

void SayDamagedRecords(const game::Storage& store, const std::string& problem) {
  // Nothing is lost: the file stays as it is for the player to look at.
  std::fprintf(stderr,
               "skerrilan: the records in %s are damaged (%s); they are left as they are and "
               "this run keeps no records\n",
               store.RecordsName().c_str(), problem.c_str());
}

}  // namespace

void GameLoop::LoadRecords() {
  records_loaded_ = true;
  game::Storage& store = game_.Context.Store();
  if (const auto bytes = store.LoadRecords()) {
    std::string problem;
    if (auto records = game::DecodeRecords(*bytes, &problem)) {
      records_ = std::move(*records);
    } else {
      SayDamagedRecords(store, problem);
      records_writable_ = false;
    }
  }
  // Without records the highest level reached is the one the progress names; it is kept at once,
  // so that going back a level and leaving does not lose it.
  if (game_.State.Finished == 0) Reached(game_.State.Level);
}

void GameLoop::Reached(std::int32_t level) {
  // Level 1 is reached by every player: a file saying so tells nothing.
  const std::int32_t highest = std::max<std::int32_t>(records_.Highest, 1);
  records_.Reached(level);
  if (records_.Highest > highest) KeepRecords();
}

void GameLoop::KeepRecords() {
  if (!records_writable_) return;
  game::Storage& store = game_.Context.Store();
  std::string problem;
  if (auto kept = game::KeepRecords(store, records_, &problem)) {
    records_ = std::move(*kept);
    return;
  }
  // Damaged since this run read it: left as it is, as at the start.
  SayDamagedRecords(store, problem);
  records_writable_ = false;
}

void GameLoop::RecordsStoredElsewhere() {
  if (!records_loaded_ || !records_writable_) return;
  const auto bytes = game_.Context.Store().LoadRecords();
  if (!bytes) return;
  if (const auto theirs = game::DecodeRecords(*bytes, nullptr)) {
    records_ = game::MergeRecords(records_, *theirs);
  }
}

void GameLoop::LeftLevel(std::int32_t level, int commits) {
  const bool best = records_.Left(level, commits, hint_.Used());
  const std::int32_t highest = records_.Highest;
  if (game_.State.Finished == 0) records_.Reached(game_.State.Level);
  if (best || records_.Highest != highest) KeepRecords();
}

std::int32_t GameLoop::LastLevel() {
  game::Storage& store = game_.Context.Store();
  // Levels run from 1 without a gap; the highest reached is normally the last or near it.
  std::int32_t n = std::max<std::int32_t>(records_.Highest, 1);
  if (!store.ReadLevel(n)) n = 1;
  if (!store.ReadLevel(n)) return 0;
  while (n < game::Records::kMostLevels && store.ReadLevel(n + 1)) ++n;
  return n;
}

bool GameLoop::ChooseLevel() {
  const int up = input_.KeyHits(platform::kKeyPageUp);
  const int down = input_.KeyHits(platform::kKeyPageDown);
  if (up == 0 && down == 0) return true;
  game::GameState& state = game_.State;
  game::GameContext& context = game_.Context;
  std::int32_t target = 0;
  if (state.Finished != 0) {
    // From the closing word only back: to the last level there is.
    if (up == 0) return true;
    target = LastLevel();
  } else {
    const std::int64_t wanted = std::int64_t{state.Level} - up + down;
    target = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(wanted, 1, std::max<std::int32_t>(records_.Highest, 1)));
    if (target == state.Level) return true;
  }
  // Never into the closing word: a level that is not there is not chosen.
  if (target < 1 || !context.Store().ReadLevel(target)) return true;
  const std::int32_t was = state.Level, finished = state.Finished;
  state.Level = target;
  if (game::LoadLevel(state, context, target) == game::kLevelBroken) {
    state.Level = was;
    state.Finished = finished;
    return false;
  }
  state.Finished = 0;
  // From the closing word every level has been reached.
  Reached(target);
  NewLevel();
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
  hint_.Clear();
  no_room_ = false;
  // As a level start places it; where the pointer cannot be moved, steering goes on from where
  // it is, relative to the restored free ends. A press made before does not commit here.
  input_.MoveMouse(platform::SaturatedInt(game_.State.PointerX),
                   platform::SaturatedInt(game_.State.PointerY));
  input_.DiscardMouse();
}

PlayerStatus GameLoop::Status() {
  const game::GameState& state = game_.State;
  game::Storage& store = game_.Context.Store();
  LevelAnswers& a = answers_;
  if (a.Level != state.Level || a.Finished != state.Finished || a.Highest != records_.Highest) {
    a = {};
    a.Level = state.Level;
    a.Finished = state.Finished;
    a.Highest = records_.Highest;
    // As ChooseLevel decides: a level that is not there is never chosen.
    const auto exists = [&](std::int32_t n) { return n >= 1 && store.ReadLevel(n).has_value(); };
    if (state.Finished != 0) {
      a.Previous = LastLevel() != 0;
    } else {
      if (!store.Shared()) {
        if (const auto bytes = store.ReadLevel(state.Level)) {
          a.Facts = ShippedLevelFacts(state.Level, bytes->Bytes);
        }
      }
      a.Previous = state.Level > 1 && exists(state.Level - 1);
      a.Next = state.Level < records_.Highest && exists(state.Level + 1);
    }
  }
  PlayerStatus s;
  const bool playing = state.Finished == 0;
  s.Level = playing ? state.Level : 0;
  s.Shared = store.Shared();
  s.Commits = playing ? history_.Commits() : 0;
  if (playing) {
    s.Name = a.Facts.Name;
    s.Par = a.Facts.Par;
    s.FairPar = a.Facts.FairPar;
    if (!s.Shared) s.Best = records_.For(state.Level);
  }
  s.HintUsed = playing && hint_.Used();
  s.HelpShown = help_shown_;
  // While the rules are shown, every key but F1 is thrown away.
  const bool open = !help_shown_;
  s.CanUndo = open && playing && history_.CanUndo();
  s.CanRedo = open && playing && history_.CanRedo();
  s.CanHint = open && playing && history_.Started();
  s.CanPrevious = open && a.Previous;
  s.CanNext = open && a.Next;
  // The rules on a level, the keys that act on the closing word.
  s.CanHelp = true;
  return s;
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
