// The hint: the solver's next commit from the state at the last commit, as rings to show.

#include "app/hint.h"

#include <cstddef>

#include "game/model.h"
#include "game/rules.h"

namespace app {

namespace {

using game::solver::Frame;

// Where the commit at the pointer position puts each unfinished line's free end, played through
// the rules on a copy; empty when it does not commit.
std::vector<Asked::Point> RingsOf(const game::GameState& from, game::solver::Point at) {
  const std::size_t before = from.DoneLines ? from.DoneLines->size() : 0;
  const auto played = game::solver::Replay(
      from, {{.What = Frame::Kind::kMove, .X = at.X, .Y = at.Y}, {.What = Frame::Kind::kClick}},
      true);
  const game::GameState& after = played.State;
  if (played.Commits != 1 || !after.DoneLines) return {};
  std::vector<Asked::Point> rings;
  std::size_t done = before;
  for (std::size_t i = 0; i < from.Lines.size() && i < after.Lines.size(); ++i) {
    if (!from.Lines[i]) continue;
    // The commit adds the unfinished lines' segments to the done lines in slot order.
    if (done >= after.DoneLines->size()) break;
    const game::TVector reached = *(*after.DoneLines)[done++]->EndPosition;
    Asked::Point ring{reached.X, reached.Y};
    if (!after.Lines[i]) {
      for (const auto& end : after.Ends) {
        if (end && game::InRadius(reached, *end->Position, float(game::EndRadius))) {
          ring = {end->Position->X, end->Position->Y};
          break;
        }
      }
    }
    rings.push_back(ring);
  }
  return rings;
}

bool AnyUnfinished(const game::GameState& state) {
  for (const auto& line : state.Lines) {
    if (line) return true;
  }
  return false;
}

}  // namespace

HintPlan PlanHint(const game::GameState& from, const game::solver::SolveOptions& options) {
  HintPlan plan;
  if (!AnyUnfinished(from)) {
    plan.message = kNothingLeft;
    return plan;
  }
  const game::solver::BothPars both = game::solver::SolveBoth(from, options);
  if (both.Exact.Cancelled || both.Fair.Cancelled) {
    plan.message = kHintStopped;
    return plan;
  }
  const game::solver::Solution& chosen = both.Fair.Found ? both.Fair : both.Exact;
  if (!chosen.Found || chosen.Commits.empty()) {
    plan.message = both.Exact.Bounded || both.Fair.Bounded ? kSearchLimits : kNoSolution;
    return plan;
  }
  plan.rings = RingsOf(from, chosen.Commits.front());
  // The solver's solutions are replayed through the rules before it gives them, so its first
  // commit commits; should it not, saying so beats a ring in the wrong place.
  if (plan.rings.empty()) plan.message = kSearchLimits;
  return plan;
}

ThreadHintPlanner::~ThreadHintPlanner() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    waiting_.reset();
    cancel_.store(true, std::memory_order_relaxed);
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ThreadHintPlanner::Ask(std::uint64_t ticket, const game::GameState& from) {
  {
    std::lock_guard lock(mutex_);
    waiting_.emplace(ticket, from);
    made_.reset();
    // The plan under way is for an older question, of no use now.
    cancel_.store(true, std::memory_order_relaxed);
  }
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  wake_.notify_all();
}

std::optional<std::pair<std::uint64_t, HintPlan>> ThreadHintPlanner::Take() {
  std::lock_guard lock(mutex_);
  auto made = std::move(made_);
  made_.reset();
  return made;
}

void ThreadHintPlanner::Cancel() {
  std::lock_guard lock(mutex_);
  waiting_.reset();
  made_.reset();
  cancel_.store(true, std::memory_order_relaxed);
}

void ThreadHintPlanner::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return quit_ || waiting_; });
    if (quit_) return;
    const auto [ticket, from] = std::move(*waiting_);
    waiting_.reset();
    cancel_.store(false, std::memory_order_relaxed);
    lock.unlock();
    game::solver::SolveOptions options = options_;
    options.Cancel = &cancel_;
    HintPlan plan = PlanHint(from, options);
    lock.lock();
    // A newer question, or none wanted any more, makes this plan of no use.
    if (!waiting_ && !cancel_.load(std::memory_order_relaxed)) {
      made_.emplace(ticket, std::move(plan));
    }
  }
}

void Hint::Toggle(const game::GameState& from) {
  if (thinking_ || !shown_.rings.empty() || !shown_.message.empty()) {
    Clear();
    return;
  }
  if (!planner_) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    shown_.message = "No hint in this build.";
    return;
#else
    own_ = std::make_unique<ThreadHintPlanner>();
    planner_ = own_.get();
#endif
  }
  thinking_ = true;
  level_ = from.Level;
  planner_->Ask(++ticket_, from);
}

Hint::~Hint() {
  if (thinking_ && planner_) planner_->Cancel();
}

void Hint::Clear() {
  // A plan still coming is of no use: its planning is stopped, and should it arrive all the same
  // it is ignored, as the next question has a ticket of its own.
  if (thinking_ && planner_) planner_->Cancel();
  thinking_ = false;
  shown_ = {};
}

void Hint::NewLevel(std::int32_t level) {
  Clear();
  if (level != level_) used_ = false;
  level_ = level;
}

void Hint::Poll() {
  if (!planner_) return;
  auto made = planner_->Take();
  if (!made || !thinking_ || made->first != ticket_) return;
  thinking_ = false;
  shown_.rings = std::move(made->second.rings);
  shown_.message = std::move(made->second.message);
  if (!shown_.rings.empty()) used_ = true;
}

}  // namespace app
