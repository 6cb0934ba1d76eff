#pragma once

// The commits of the level in play as snapshots of the game state, to take back and make again.

#include <cstddef>
#include <vector>

#include "game/state.h"

namespace game {

class History {
 public:
  // Snapshots kept at most; beyond, the oldest commits can no longer be taken back.
  static constexpr std::size_t kMostStates = 1000;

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
  // The state at the last commit, or the level's start: where a hint plans from. Only when
  // Started().
  const GameState& Current() const { return states_[at_]; }

 private:
  std::vector<GameState> states_;  // [at_] is on show
  std::size_t at_ = 0;
  std::size_t dropped_ = 0;  // commits too old to keep
};

}  // namespace game
