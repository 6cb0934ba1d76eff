// Undo and redo over snapshots of the game state that share what the rules never write again.

#include "game/history.h"

#include <algorithm>
#include <memory>

namespace game {

namespace {

std::size_t RecordsOf(const GameState& s) {
  return s.Lines.size() + s.Ends.size() + s.Starts.size() + s.Obstacles.size() + 1;
}

}  // namespace

void History::Start(const GameState& state) {
  states_.clear();
  done_.clear();
  records_ = 0;
  at_ = 0;
  dropped_ = 0;
  Keep(state);
}

void History::Committed(const GameState& state) {
  if (states_.empty()) {
    Start(state);
    return;
  }
  states_.resize(at_ + 1);
  records_ = 0;
  for (const Kept& k : states_) records_ += k.records;
  // Every commit in play goes on from the state on show, whose segments it still holds first.
  const std::size_t before = states_.back().done;
  const TList* list = state.DoneLines.get();
  const bool goes_on =
      list && list->size() >= before &&
      std::equal(done_.begin(), done_.begin() + std::ptrdiff_t(before), list->begin(),
                 [](const auto& a, const auto& b) { return a.get() == b.get(); });
  if (!goes_on) {
    // Its segments cannot be shared with the kept states: start again from it, its commits still
    // counted.
    const int commits = Commits() + 1;
    Start(state);
    dropped_ = static_cast<std::size_t>(commits);
    return;
  }
  Keep(state);
  at_ = states_.size() - 1;
}

void History::Keep(const GameState& state) {
  Kept k;
  k.state = GameState::Changing(state);
  k.listed = state.DoneLines != nullptr;
  k.done = k.listed ? state.DoneLines->size() : 0;
  k.records = RecordsOf(state);
  done_.resize(std::min(done_.size(), states_.empty() ? 0 : states_.back().done));
  if (k.listed)
    done_.insert(done_.end(), state.DoneLines->begin() + std::ptrdiff_t(done_.size()),
                 state.DoneLines->end());
  while (!states_.empty() &&
         (states_.size() >= kMostStates || records_ + k.records > most_records_)) {
    records_ -= states_.front().records;
    states_.erase(states_.begin());
    ++dropped_;
  }
  records_ += k.records;
  states_.push_back(std::move(k));
}

GameState History::Restore(const Kept& kept, bool segments) const {
  GameState s = GameState::Changing(kept.state);
  if (kept.listed) {
    s.DoneLines =
        segments ? std::make_shared<TList>(done_.begin(), done_.begin() + std::ptrdiff_t(kept.done))
                 : std::make_shared<TList>();
  }
  return s;
}

bool History::Undo(GameState& state) {
  if (at_ == 0) return false;
  state = Restore(states_[--at_], true);
  return true;
}

bool History::Redo(GameState& state) {
  if (at_ + 1 >= states_.size()) return false;
  state = Restore(states_[++at_], true);
  return true;
}

GameState History::Current() const {
  return Restore(states_[at_], true);
}

GameState History::PlanFrom() const {
  return Restore(states_[at_], false);
}

}  // namespace game
