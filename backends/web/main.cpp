// The browser game: the page's canvas and captured pointer, the game's frames on the browser's
// timer. The browser calls back; nothing here waits. It runs in a worker drawing on the canvases
// the page handed over, or where a browser cannot, on the page's own thread (index.html, frame.js).
//
// A run is what one start of the desktop program is: it starts showing the stored level, plays
// from the click that captures the pointer, the first tap or the first playing key, and ends on
// Escape (or the pointer's release) or when the page is hidden or left, storing the progress. A
// click, tap or key then starts a new run from the stored level.
//
// Supports: a mouse through the pointer lock (relative motion, the game's own arrow drawn over
// the picture), a finger dragged as on a touchpad and taps, arrows, Space and Enter, Escape and R,
// H for a hint, planned by the level tools' worker (level_worker.js) on the state's bytes,
// buttons under the picture that press the player's keys, and the level's clicks, par and best
// under it (ShowStatus), progress in localStorage, the levels and the end image's decoded pixels
// from the preloaded file system, the 16 ms grid on the browser's timer. A link "#level=CODE" plays
// that level alone, leaving the stored progress as it is; "#daily" plays the daily level so,
// keeping its best per date. Does not: the capture and re-entry jump of a desktop pointer (a locked
// pointer never leaves the picture), --scale (the page fits the picture itself).

#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/daily_play.h"
#include "app/frame_loop.h"
#include "app/help.h"
#include "app/hint.h"
#include "app/startup.h"
#include "backends/web/browser_storage.h"
#include "backends/web/shared_level.h"
#include "backends/web/web_local_storage.h"
#include "backends/web/web_page.h"
#include "game/daily.h"
#include "game/files.h"
#include "game/model.h"
#include "game/records.h"
#include "game/state.h"
#include "game/state_bytes.h"
#include "game/storage.h"
#include "platform/canvas.h"
#include "platform/tick_grid.h"

namespace {

constexpr int kFramePeriodMs = 16;
// The grid counts microseconds of performance.now().
constexpr std::uint64_t kCountsPerSecond = 1'000'000;

std::uint64_t Now() {
  const double ms = emscripten_get_now();
  return ms > 0 ? static_cast<std::uint64_t>(ms * 1000) : 0;
}

// What the page shows around the picture: a hint to click, or why the game stopped.
// kBadLink: the page was opened on a link whose code is no level; nothing plays.
enum class State { kShowing, kPlaying, kStopped, kBroken, kBadLink };

EM_JS(void, web_main_state, (const char* state), {
  if (Module.onState) Module.onState(UTF8ToString(state));
});

EM_JS(void, web_main_finished, (int finished), {
  if (Module.onFinished) Module.onFinished(finished != 0);
});

// What the page stores itself when it is left during a run ("" for nothing): what ending the run
// would store. Where the frame runs in a worker, the page cannot wait for the worker's answer
// before it goes.
EM_JS(void, web_main_leave, (const char* name, const char* value), {
  if (Module.onLeave) Module.onLeave(UTF8ToString(name), UTF8ToString(value) || null);
});

// The daily level's title, pars and the best kept for its date (-1 where none), for the text.
EM_JS(void, web_main_daily, (const char* title, int par, int fair, int best, int hinted), {
  if (Module.onDaily) Module.onDaily(UTF8ToString(title), par, fair, best, hinted);
});

// The daily level is made by the level tools in a worker, off the page's thread; the answer comes
// through skerrilan_daily_made or skerrilan_daily_refused below.
EM_JS(void, web_main_make_daily, (const char* date), {
  var worker = new Worker('level_worker.js');
  var asked = performance.now();
  worker.onmessage = function(e) {
    var made = e.data.daily;
    if (!made) return;
    worker.terminate();
    var ms = performance.now() - asked;
    if (!made.ok) {
      var text = new TextEncoder().encode(made.problem);
      var q = Module._malloc(text.length + 1);
      HEAPU8.set(text, q);
      HEAPU8[q + text.length] = 0;
      Module._skerrilan_daily_refused(q);
      Module._free(q);
      return;
    }
    var p = Module._malloc(made.bytes.length);
    HEAPU8.set(made.bytes, p);
    Module._skerrilan_daily_made(p, made.bytes.length, made.par, made.fair, ms);
    Module._free(p);
  };
  worker.postMessage({id : 'daily', daily : UTF8ToString(date)});
});

EM_JS(void, web_main_bad_link, (const char* problem), {
  if (Module.onBadLink) Module.onBadLink(UTF8ToString(problem));
});

// The page has no threads of its own: a hint is planned by the level tools in a worker, which
// answers through skerrilan_hint_ring and skerrilan_hint_done below.
EM_JS(void, web_hint_ask, (double asked, const std::uint8_t* bytes, int size), {
  if (!Module.hintWorker) {
    Module.hintWorker = new Worker('level_worker.js');
    Module.hintWorker.onmessage = function(e) {
      var d = e.data;
      if (!d.hint) return;
      d.hint.rings.forEach(function(r) { Module._skerrilan_hint_ring(d.id, r[0], r[1]); });
      var text = new TextEncoder().encode(d.hint.message);
      var p = Module._malloc(text.length + 1);
      HEAPU8.set(text, p);
      HEAPU8[p + text.length] = 0;
      Module._skerrilan_hint_done(d.id, p);
      Module._free(p);
    };
  }
  Module.hintWorker.postMessage({id : asked, state : HEAPU8.slice(bytes, bytes + size)});
});

// A worker runs one solve to its end, so a plan of no use any more is stopped by ending its
// worker; the next question starts another.
EM_JS(void, web_hint_cancel, (), {
  if (!Module.hintWorker) return;
  Module.hintWorker.terminate();
  Module.hintWorker = null;
});

// The hint's line, also in the text under the picture ("" when there is none).
EM_JS(void, web_hint_text, (const char* text), {
  if (Module.onHintText) Module.onHintText(UTF8ToString(text));
});

// What the page's buttons and the line of clicks under the picture show; Level 0 on the closing
// word. `acts` has a bit for each button whose key would act now: undo, redo, hint, the level
// before, the level after, the rules.
EM_JS(void, web_main_status,
      (int level, int shared, const char* name, int commits, int par, int fair_par, int best,
       int best_hinted, int hint_used, int help_shown, int acts),
      {
        if (!Module.onStatus) return;
        var bit = function(n) {
          return (acts & (1 << n)) != 0;
        };
        Module.onStatus({
          level : level,
          shared : shared != 0,
          name : UTF8ToString(name),
          commits : commits,
          par : par,
          fairPar : fair_par,
          best : best,
          bestHinted : best_hinted,
          hintUsed : hint_used != 0,
          helpShown : help_shown != 0,
          acts : {
            undo : bit(0),
            redo : bit(1),
            hint : bit(2),
            previous : bit(3),
            next : bit(4),
            help : bit(5)
          }
        });
      });

class WorkerHintPlanner final : public app::HintPlanner {
 public:
  // The worker's questions are numbered apart from the loop's tickets: a run's new loop counts
  // its tickets from the start again, while an answer for the run before may still come.
  void Ask(std::uint64_t ticket, const game::GameState& from) override {
    // The worker answers its questions in turn: one still planning would hold this one up.
    Cancel();
    const std::vector<std::uint8_t> bytes = game::StateBytes(from);
    coming_ = {ticket, {}};
    busy_ = true;
    web_hint_ask(double(++asked_), bytes.data(), int(bytes.size()));
  }
  void Cancel() override {
    if (!busy_) return;
    web_hint_cancel();
    busy_ = false;
    coming_ = {};
    ++asked_;  // whatever was on its way for it is not taken
  }
  std::optional<std::pair<std::uint64_t, app::HintPlan>> Take() override {
    auto made = std::move(made_);
    made_.reset();
    return made;
  }
  void Ring(std::uint64_t asked, float x, float y) {
    if (asked == asked_) coming_.second.rings.push_back({x, y});
  }
  void Done(std::uint64_t asked, const char* message) {
    if (asked != asked_) return;
    coming_.second.message = message;
    made_.emplace(std::move(coming_));
    coming_ = {};
    busy_ = false;
    ++asked_;  // answered: nothing more is taken for it
  }

 private:
  std::uint64_t asked_ = 0;
  bool busy_ = false;  // a question asked and not yet answered
  std::pair<std::uint64_t, app::HintPlan> coming_;
  std::optional<std::pair<std::uint64_t, app::HintPlan>> made_;
};

struct WebGame {
  platform::LocalStorage local_storage;
  app::BrowserStorage storage{local_storage};
  // A shared level's own storage, which keeps the page's progress out of its play.
  std::unique_ptr<game::Storage> shared;
  // The date of the daily level played, when that is the level.
  std::optional<game::DailyDate> daily;
  std::unique_ptr<platform::WebPage> page;
  std::unique_ptr<platform::Canvas> canvas;
  // A run's game; the loop plays it.
  std::unique_ptr<game::Game> game;
  std::unique_ptr<app::GameLoop> loop;
  WorkerHintPlanner hints;
  std::string hint_text;
  // What the page was last told of the level on show (ShowStatus).
  std::optional<app::PlayerStatus> status;
  State state = State::kStopped;
  // What the page was last told to store when it is left.
  std::string leave;
  // Whether the page was last told that the closing word is on show.
  bool finished = false;
  platform::TickGrid ticks{kFramePeriodMs, kCountsPerSecond, 0};
  // The tick the browser's timer was set for.
  std::uint64_t due = 0;
  // Frames run and the time spent in them since the page loaded, and when each frame started
  // while a benchmark asks: the page's own figures.
  std::uint32_t frames = 0;
  double step_ms = 0;
  bool timing = false;
  std::vector<double> starts;
};

WebGame* game_ = nullptr;

// Ending a run stores the level in play; a shared level stores nothing.
void TellLeave() {
  std::string text;
  if (game_->state == State::kPlaying && !game_->shared && game_->game) {
    text = app::ProgressText(game_->game->State.Level);
  }
  if (text == game_->leave) return;
  game_->leave = text;
  web_main_leave(app::kProgressName, text.c_str());
}

void Show(State state) {
  game_->state = state;
  game_->page->SetPlaying(state == State::kPlaying);
  static constexpr const char* kNames[] = {"ready", "playing", "stopped", "broken", "badlink"};
  web_main_state(kNames[static_cast<int>(state)]);
  TellLeave();
}

// The daily level's facts and its best so far, as the loop keeps it.
void ShowDaily() {
  if (!game_->daily || !game_->loop) return;
  const game::Storage::AloneFacts facts = game_->shared->Alone();
  const game::Records::Best best = game_->loop->Records().For(1);
  web_main_daily(facts.Title.c_str(), facts.Par, facts.FairPar, best.Plain, best.Hinted);
}

// The page's text names only the keys that act: on the closing word Page Up, F1 and Escape.
void ShowFinished() {
  const bool finished = game_->game && game_->game->State.Finished != 0;
  if (finished == game_->finished) return;
  game_->finished = finished;
  web_main_finished(finished ? 1 : 0);
  ShowDaily();
}

// Tells the page what its buttons and the line of clicks show, when that changed. Outside a run
// only what starts one acts: the hint, the level before or after, the rules; a new run has
// nothing to undo or redo.
void ShowStatus() {
  std::optional<app::PlayerStatus> now;
  if (game_->loop && game_->state != State::kBroken) {
    now = game_->loop->Status();
  } else if (game_->status && game_->state == State::kStopped) {
    now = game_->status;
  }
  if (now && game_->state != State::kPlaying) {
    now->CanUndo = now->CanRedo = false;
    now->HelpShown = false;
  }
  if (!now) now = app::PlayerStatus{};
  if (now == game_->status) return;
  game_->status = now;
  const app::PlayerStatus& s = *now;
  const int acts = (s.CanUndo ? 1 : 0) | (s.CanRedo ? 2 : 0) | (s.CanHint ? 4 : 0) |
                   (s.CanPrevious ? 8 : 0) | (s.CanNext ? 16 : 0) | (s.CanHelp ? 32 : 0);
  web_main_status(s.Level, s.Shared ? 1 : 0, s.Name.c_str(), s.Commits, s.Par, s.FairPar,
                  s.Best.Plain, s.Best.Hinted, s.HintUsed ? 1 : 0, s.HelpShown ? 1 : 0, acts);
}

// A run's start, as the desktop program's: fresh game state and canvas, the stored level drawn.
void Begin() {
  // The daily level is played once the worker has made it; till then nothing starts.
  if (game_->daily && !game_->shared) return;
  game_->loop.reset();
  game_->game = std::make_unique<game::Game>();
  game_->game->Context.StorageSource = game_->shared ? game_->shared.get() : &game_->storage;
  game_->canvas = std::make_unique<platform::Canvas>();
  if (app::StartGame(*game_->game, *game_->canvas, game_->page.get()) != app::kExitOk) {
    Show(State::kBroken);
    ShowStatus();
    return;
  }
  game_->loop =
      std::make_unique<app::GameLoop>(*game_->game, *game_->page, *game_->page, *game_->canvas);
  game_->loop->UseHintPlanner(game_->hints);
  // Nothing moves before the run starts: these frames only show the level, the second one as
  // it looks in play (the first is drawn over the canvas as it came, black).
  game_->loop->Step();
  game_->loop->Step();
  ShowDaily();
  ShowFinished();
  Show(State::kShowing);
  ShowStatus();
}

void End() {
  const int status = game_->loop->Finish();
  if (!game_->hint_text.empty()) web_hint_text("");
  game_->hint_text.clear();
  game_->loop.reset();
  // The page frees the pointer when the run is over.
  Show(status == app::kExitBrokenLevel ? State::kBroken : State::kStopped);
  ShowStatus();
}

void Tick(void*);

// The browser's wait until a time: its timer, in whole milliseconds rounded up, so that it does
// not fire before the tick. A frame that ran past the next tick gets a timer of 0.
void Schedule() {
  game_->due = game_->ticks.Due();
  emscripten_set_timeout(Tick, double(game_->ticks.MsUntil(game_->due, Now())), nullptr);
}

void Tick(void*) {
  if (game_->state != State::kPlaying) return;
  // The timer fired for its tick: a clock that performance.now() coarsens may still read a hair
  // before it.
  game_->ticks.Take(std::max(Now(), game_->due));
  const double start = emscripten_get_now();
  if (game_->timing) game_->starts.push_back(start);
  const bool go_on = game_->loop->Step();
  game_->step_ms += emscripten_get_now() - start;
  if (game_->loop->Shown().message != game_->hint_text) {
    game_->hint_text = game_->loop->Shown().message;
    web_hint_text(game_->hint_text.c_str());
  }
  game_->page->ShowPointer();
  ShowFinished();
  TellLeave();
  ShowStatus();
  ++game_->frames;
  if (!go_on) {
    End();
    return;
  }
  Schedule();
}

bool OnCaptureClick() {
  if (game_->state == State::kStopped || game_->state == State::kBroken) Begin();
  // A run started by a tap or a key takes the mouse in as well.
  return game_->state == State::kShowing || game_->state == State::kPlaying;
}

void Play() {
  Show(State::kPlaying);
  game_->ticks = platform::TickGrid(kFramePeriodMs, kCountsPerSecond, Now());
  Schedule();
}

void OnCaptured(bool captured) {
  if (!captured || game_->state != State::kShowing) return;
  Play();
}

// A tap or a key: the run starts without the pointer, which a click can still capture later.
void OnStartRun() {
  if (game_->state == State::kStopped || game_->state == State::kBroken) Begin();
  if (game_->state == State::kShowing) Play();
}

void OnLeaving() {
  // As closing the desktop window would: the run ends and the level reached is stored. Nothing
  // else is certain to run once the page is hidden. A tab whose run has not started stores
  // nothing: another tab may have saved a level since this one read it.
  if (game_->state == State::kPlaying) End();
}

// Another tab of the page's origin stored a value (progress: the level). A tab not playing shows
// the level a run would start at now; a run that is on plays its own level, and whichever tab
// saves last wins. Bests another tab set show at once, in play too.
void OnStoredElsewhere(bool progress) {
  if (progress && !game_->shared &&
      (game_->state == State::kShowing || game_->state == State::kStopped)) {
    Begin();
    return;
  }
  if (!game_->loop) return;
  game_->loop->RecordsStoredElsewhere();
  ShowStatus();
  ShowDaily();
}

}  // namespace

extern "C" {
// The page's own figures and state, read by its tests and the benchmark.
EMSCRIPTEN_KEEPALIVE std::uint32_t skerrilan_frames() {
  return game_ ? game_->frames : 0;
}
EMSCRIPTEN_KEEPALIVE double skerrilan_step_ms() {
  return game_ ? game_->step_ms : 0;
}
EMSCRIPTEN_KEEPALIVE double skerrilan_puts() {
  return game_ ? static_cast<double>(game_->page->Puts()) : 0;
}
// Starts (on) or stops keeping the frames' start times, in milliseconds of performance.now().
EMSCRIPTEN_KEEPALIVE void skerrilan_time_frames(int on) {
  game_->timing = on != 0;
  if (game_->timing) game_->starts.clear();
}
EMSCRIPTEN_KEEPALIVE const double* skerrilan_frame_starts() {
  return game_->starts.data();
}
EMSCRIPTEN_KEEPALIVE std::uint32_t skerrilan_frame_start_count() {
  return static_cast<std::uint32_t>(game_->starts.size());
}
EMSCRIPTEN_KEEPALIVE void skerrilan_stored_elsewhere(int progress) {
  if (game_ && game_->page) OnStoredElsewhere(progress != 0);
}
// The page could not store what the game gave it.
EMSCRIPTEN_KEEPALIVE void skerrilan_store_refused(const char* name, const char* value,
                                                  const char* reason) {
  if (game_) game_->storage.Refused(name, value, reason);
}
// The page stored the last value given under name, which it could not store before.
EMSCRIPTEN_KEEPALIVE void skerrilan_store_kept(const char* name) {
  if (game_) game_->storage.Kept(name);
}
// The worker's answer to a hint: its rings, then its line.
EMSCRIPTEN_KEEPALIVE void skerrilan_hint_ring(double asked, float x, float y) {
  game_->hints.Ring(static_cast<std::uint64_t>(asked), x, y);
}
EMSCRIPTEN_KEEPALIVE void skerrilan_hint_done(double asked, const char* message) {
  game_->hints.Done(static_cast<std::uint64_t>(asked), message);
}
// The daily level, made by the worker: it is played alone, as a shared level is.
EMSCRIPTEN_KEEPALIVE void skerrilan_daily_made(const char* bytes, int size, int par, int fair,
                                               double ms) {
  if (!game_ || !game_->daily || game_->shared) return;
  std::printf("skerrilan: the daily level of %s made in %.0f ms\n", game_->daily->Text().c_str(),
              ms);
  game_->shared = app::DailyLevelStorage(
      *game_->daily,
      game::DailyLevel{std::string(bytes, static_cast<std::size_t>(size)), par, fair},
      game_->storage);
  Begin();
}
EMSCRIPTEN_KEEPALIVE void skerrilan_daily_refused(const char* problem) {
  Show(State::kBadLink);
  web_main_bad_link(problem);
}
// Whether a hint showed a step on this level, for the page's tests.
EMSCRIPTEN_KEEPALIVE int skerrilan_hint_used() {
  return game_ && game_->loop && game_->loop->HintUsed() ? 1 : 0;
}
}

// From here on the page's events reach the game.
EM_JS(void, web_main_started, (), {
  if (Module.skerrilanStarted) Module.skerrilanStarted();
});

int main() {
  static WebGame game;
  game_ = &game;
  game.page = std::make_unique<platform::WebPage>(
      platform::WebPage::Handlers{OnCaptureClick, OnCaptured, OnLeaving, OnStartRun});
  std::string problem;
  game::DailyDate date;
  const web::SharedLink link = web::ReadSharedLink(&game.shared, &date, &problem);
  if (link == web::SharedLink::kBad) {
    Show(State::kBadLink);
    web_main_bad_link(problem.c_str());
  } else if (link == web::SharedLink::kDaily) {
    // Loading until the level worker has made it.
    game.daily = date;
    web_main_make_daily(date.Text().c_str());
  } else {
    Begin();
  }
  web_main_started();
  return 0;
}
