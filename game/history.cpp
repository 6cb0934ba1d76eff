// Undo and redo over snapshots of the game state.

#include "game/history.h"

namespace game {

void History::Start(const GameState& state) {
  states_.assign(1, state);
  at_ = 0;
  dropped_ = 0;
}

void History::Committed(const GameState& state) {
  if (states_.empty()) {
    Start(state);
    return;
  }
  states_.resize(at_ + 1);
  if (states_.size() == kMostStates) {
    states_.erase(states_.begin());
    ++dropped_;
  }
  states_.push_back(state);
  at_ = states_.size() - 1;
}

bool History::Undo(GameState& state) {
  if (at_ == 0) return false;
  state = states_[--at_];
  return true;
}

bool History::Redo(GameState& state) {
  if (at_ + 1 >= states_.size()) return false;
  state = states_[++at_];
  return true;
}

}  // namespace game
