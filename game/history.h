#pragma once

// The commits of the level in play as snapshots of the game state, to take back and make again.

#include <cstddef>
#include <vector>

#include "game/model.h"
#include "game/state.h"

namespace game {

// Once made, a start, a wall, a committed segment and the place a line or an end stands at are
// never written by the rules; only the free ends, the lines' blocked marks and the ends' finished
// marks change. So the kept states share all of that with each other and with the state on show,
// and copy only what changes: a commit costs its own segments and the level's lines and ends, not
// every segment before it, and the segments are held once however many states refer to them.
class History {
 public:
  // Snapshots kept at most; beyond, the oldest commits can no longer be taken back.
  static constexpr std::size_t kMostStates = 1000;
  // Records the kept snapshots may hold between them (lines and ends copied, starts and walls
  // referred to): on a level of thousands of lines fewer commits can be taken back, so that the
  // history stays within some tens of megabytes.
  static constexpr std::size_t kMostRecords = 500'000;

  explicit History(std::size_t most_records = kMostRecords) : most_records_(most_records) {}

  // A level starts (loaded, restarted, chosen): its start is the one state to go back to.
  void Start(const GameState& state);
  // The state right after a commit. What could be redone is dropped.
  void Committed(const GameState& state);
  // The state right after the commit before the last one (or the level's start), or right after
  // the next undone commit. False, with the state left as it is, when there is none.
  bool Undo(GameState& state);
  bool Redo(GameState& state);

  bool Started() const { return !states_.empty(); }
  // Whether Undo or Redo would change the state.
  bool CanUndo() const { return at_ > 0; }
  bool CanRedo() const { return at_ + 1 < states_.size(); }
  // The commits that made the state on show; undone ones do not count.
  int Commits() const { return static_cast<int>(dropped_ + at_); }
  // The state at the last commit, or the level's start. Only when Started().
  GameState Current() const;
  // The same without its committed segments, which no plan depends on: where a hint plans from,
  // at the cost of the level's records rather than of every segment committed so far.
  GameState PlanFrom() const;

 private:
  struct Kept {
    GameState state;       // without its committed segments
    bool listed = false;   // whether it had a list of them
    std::size_t done = 0;  // how many of done_ it had
    std::size_t records = 0;
  };
  void Keep(const GameState& state);
  GameState Restore(const Kept& kept, bool segments) const;

  std::vector<Kept> states_;  // [at_] is on show
  // The committed segments of the newest kept state, in order; each earlier one has a prefix.
  TList done_;
  std::size_t most_records_;
  std::size_t records_ = 0;  // over states_
  std::size_t at_ = 0;
  std::size_t dropped_ = 0;  // commits too old to keep
};

}  // namespace game
