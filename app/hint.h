#pragma once

// The hint: where a shortest solution from the state at the last commit commits next, planned by
// the solver on a copy of that state away from the frames, and shown until the state moves on.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/scene.h"
#include "game/solver/solver.h"
#include "game/state.h"

namespace app {

// The key that shows the next step, and hides it again.
inline constexpr int kKeyHint = 'H';

// What a hint shows: a ring on each point the next commit puts an unfinished line's free end on
// (on the centre of the end where the commit finishes the line), or one line saying why there is
// none.
struct HintPlan {
  std::vector<Asked::Point> rings;
  std::string message;
  bool operator==(const HintPlan&) const = default;
};

inline constexpr const char* kNoSolution = "No solution from here. Undo (Ctrl+Z) and try again.";
inline constexpr const char* kSearchLimits =
    "The hint's search reached its limits without finding a solution.";
inline constexpr const char* kNothingLeft = "Every line is finished: click to go on.";
inline constexpr const char* kHintStopped = "The hint was stopped before it was found.";

// The bounds a hint is planned within: those the shipped levels' par is found with.
inline constexpr game::solver::SolveOptions kHintBounds = game::solver::kShippedBounds;

// Plans a hint from a state at a commit point (the level's start or right after a commit). It
// follows the fair solution where there is one, else the shortest. Runs the whole search: call it
// away from the frames. A solve stopped by options.Cancel gives kHintStopped, never a step of
// another solution than the one it was looking for.
HintPlan PlanHint(const game::GameState& from,
                  const game::solver::SolveOptions& options = kHintBounds);

// Plans hints somewhere the frames do not wait for. A question is a ticket and a state; only the
// newest question's plan is of use.
class HintPlanner {
 public:
  virtual ~HintPlanner() = default;
  // Starts planning from the state (copied); a question asked before is dropped or its plan
  // ignored.
  virtual void Ask(std::uint64_t ticket, const game::GameState& from) = 0;
  // A plan that has been made since the last call, with its ticket, once.
  virtual std::optional<std::pair<std::uint64_t, HintPlan>> Take() = 0;
  // No plan asked for so far is of use any more: the planning under way is stopped.
  virtual void Cancel() {}
};

// PlanHint on a thread of its own, started at the first question. A question asked while one is
// being planned stops that plan and replaces any other waiting, as Cancel and the destructor stop
// it; the solver reads the flag often enough that the thread is free again at once.
class ThreadHintPlanner final : public HintPlanner {
 public:
  explicit ThreadHintPlanner(game::solver::SolveOptions options = kHintBounds)
      : options_(options) {}
  ~ThreadHintPlanner() override;
  ThreadHintPlanner(const ThreadHintPlanner&) = delete;
  ThreadHintPlanner& operator=(const ThreadHintPlanner&) = delete;

  void Ask(std::uint64_t ticket, const game::GameState& from) override;
  std::optional<std::pair<std::uint64_t, HintPlan>> Take() override;
  void Cancel() override;

 private:
  void Run();

  game::solver::SolveOptions options_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<std::pair<std::uint64_t, game::GameState>> waiting_;
  std::optional<std::pair<std::uint64_t, HintPlan>> made_;
  bool quit_ = false;
  // The solve under way stops when set; set and cleared under mutex_, cleared as the next
  // question is taken up.
  std::atomic<bool> cancel_{false};
  std::thread thread_;
};

// The hint of the level in play, as the frame loop drives it: asked for and hidden by its key,
// cleared when the state it was planned from is no longer the one on show.
class Hint {
 public:
  // The planner is not owned; without one (a build with no threads, before the page gives its
  // own), the hint makes a ThreadHintPlanner of its own where threads exist.
  explicit Hint(HintPlanner* planner = nullptr) : planner_(planner) {}
  // A plan still coming is stopped: a level left or a game ended never waits for it.
  ~Hint();
  Hint(const Hint&) = delete;
  Hint& operator=(const Hint&) = delete;

  void UsePlanner(HintPlanner& planner) { planner_ = &planner; }
  // The key: asks from the state at the last commit, or hides what is shown or still planned.
  void Toggle(const game::GameState& from);
  // The state moved on (a commit, undo, redo, restart): what was shown or planned is dropped,
  // and the planning stopped.
  void Clear();
  // A level begins (loaded, restarted, chosen; 0 for none): cleared, and where it is another
  // level than the one counted for, no hint used on it yet. A restart keeps the count.
  void NewLevel(std::int32_t level);
  // Takes the plan when it is ready; call once a frame.
  void Poll();

  const Asked& Shown() const { return shown_; }
  bool Thinking() const { return thinking_; }
  // Whether a step was shown on this level.
  bool Used() const { return used_; }

 private:
  HintPlanner* planner_;
  std::unique_ptr<HintPlanner> own_;
  std::uint64_t ticket_ = 0;
  bool thinking_ = false;
  bool used_ = false;
  std::int32_t level_ = 0;  // the level used_ counts for
  Asked shown_;
};

}  // namespace app
