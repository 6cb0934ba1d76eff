#pragma once

// The frame: Escape, the close request, restart, the rules and the scene, one tick at a time.

#include <cstdint>
#include <functional>
#include <string>

#include "app/help.h"
#include "app/hint.h"
#include "app/scene.h"
#include "game/history.h"
#include "game/records.h"

namespace game {
struct Game;
}

namespace platform {
class Canvas;
class Input;
class Screen;
}  // namespace platform

namespace app {

// Shown when a click found no room for more committed segments.
inline constexpr const char* kNoRoom = "No room for more segments: undo or restart (R).";

// The key that starts the current level again.
inline constexpr int kKeyRestart = 'R';
// Undo (Ctrl+Z, Backspace) and redo (Ctrl+Y, Ctrl+Shift+Z) are platform key codes with modifiers;
// see GameLoop::Step.

// Exit statuses of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitNoWindow = 1;
inline constexpr int kExitBrokenLevel = 2;

// What a player may ask about the level on show, for a back end's buttons and text beside the
// picture; the same answers the F1 page gives, and whether each key would act on the next frame.
struct PlayerStatus {
  std::int32_t Level = 0;  // 0 on the closing word
  bool Shared = false;     // a level played alone, which keeps no records
  std::string Name;        // a shipped level's name, or ""
  int Commits = 0;
  int Par = LevelFacts::kUnknown;
  int FairPar = LevelFacts::kUnknown;
  game::Records::Best Best;
  bool HintUsed = false;
  bool HelpShown = false;
  bool CanUndo = false, CanRedo = false, CanHint = false, CanPrevious = false, CanNext = false,
       CanHelp = false;
  bool operator==(const PlayerStatus&) const = default;
};

// The game's frames, one at a time, for a caller that owns the pace: the desktop loop below, or
// a browser calling back on its own schedule.
class GameLoop {
 public:
  GameLoop(game::Game& game, platform::Input& input, platform::Screen& screen,
           platform::Canvas& canvas)
      : game_(game), input_(input), screen_(screen), canvas_(canvas) {}

  // One frame: tests Escape and then the close request, restarts the level on R, takes back or
  // makes again a commit on undo or redo, runs the rules, and draws and presents the frame when
  // its picture changed. False when the run is over; call Finish then.
  bool Step();
  // Ends the run: stores the progress after Escape or a close request and gives the exit status.
  // After a broken level the progress already names that level and is left as it is.
  int Finish();

  // The level's commits so far, for what a player may ask about them.
  const game::History& History() const { return history_; }
  // The player's records: the highest level reached, the best counts.
  const game::Records& Records() const { return records_; }
  // Another run stored its records (a tab of the same page): this run's take its better ones, so
  // the best shown is the best kept. Damaged stored records change nothing.
  void RecordsStoredElsewhere();
  // Whether a hint (kKeyHint) showed a step on this level.
  bool HintUsed() const { return hint_.Used(); }
  // Where hints are planned; by default a thread of the loop's own.
  void UseHintPlanner(HintPlanner& planner) { hint_.UsePlanner(planner); }
  // What is drawn over the level: the hint, or the word that a click found no room to commit.
  const Asked& Shown() const { return shown_; }
  // Cheap enough for every frame: what depends on the level's files is read once per level.
  PlayerStatus Status();

 private:
  // Page Up and Page Down: the level before or after, within those reached; from the closing
  // word Page Up goes back to the last level. False when the chosen level's file is broken.
  bool ChooseLevel();
  std::int32_t LastLevel();
  void LoadRecords();
  // A level entered: the highest level reached rises to it, kept at once where it rose.
  void Reached(std::int32_t level);
  // The records saved with what another run in the same folder or another tab kept meanwhile,
  // and taken back as kept; a kept file found damaged is left as it is and no more is saved.
  void KeepRecords();
  // The click that leaves a level: its record, then the highest level reached.
  void LeftLevel(std::int32_t level, int commits);
  // A level begins (loaded, restarted, chosen): nothing to take back, nothing hinted on show;
  // a restart keeps the count of hints used.
  void NewLevel();
  // F1 shows and hides the rules and keys over the picture; true while they are shown, when the
  // frame is theirs: play is paused.
  bool Help();
  // What that page says: the level's facts and rules, or on the closing word its keys.
  HelpPage Page();
  // Undo and redo as the keys ask; the pointer goes back to where it stood at that commit.
  void UndoRedo();

  game::Game& game_;
  platform::Input& input_;
  platform::Screen& screen_;
  platform::Canvas& canvas_;
  Scene scene_;
  game::History history_;
  game::Records records_;
  bool records_loaded_ = false;
  bool records_writable_ = true;
  Hint hint_;
  // A click met the bound on committed segments; until an undo or a new start of the level.
  bool no_room_ = false;
  Asked shown_;
  bool help_shown_ = false;
  int status_ = kExitOk;
  // What Status() read from the files for this level, this closing word and this highest level.
  struct LevelAnswers {
    std::int32_t Level = -1, Finished = -1, Highest = -1;
    LevelFacts Facts;
    bool Previous = false, Next = false;
  } answers_;
};

// Runs frames until Escape or a close request, testing both before every frame (Escape first),
// then stores the progress. wait blocks until the next tick. Gives kExitOk, or kExitBrokenLevel
// when advancing met a level file that fails its check (the progress then names that level).
// A frame whose picture equals the previous frame's is not drawn or presented again.
int FrameLoop(game::Game& game, platform::Input& input, platform::Screen& screen,
              platform::Canvas& canvas, const std::function<void()>& wait);

}  // namespace app
