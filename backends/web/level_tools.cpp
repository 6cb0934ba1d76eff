// The level tools in the page: the editor and the solver's worker reach the game's level codec,
// text, code, warnings, picture, solver, generator and daily level through these bindings.
// Records cross as JavaScript arrays, a level as an object, bytes and pixels as typed arrays
// copied from the module's heap, so no length is bounded by the module's stack.

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/hint.h"
#include "app/level_picture.h"
#include "app/scene.h"
#include "app/startup.h"
#include "game/daily.h"
#include "game/daily_level.h"
#include "game/generator/generator.h"
#include "game/level/level.h"
#include "game/level/level_code.h"
#include "game/level/warnings.h"
#include "game/solver/reach.h"
#include "game/solver/solver.h"
#include "game/state_bytes.h"
#include "platform/canvas.h"
#include "platform/image.h"

namespace {

using emscripten::val;
using game::level::Level;

// Any array of bytes (a Uint8Array, a plain array) copied into the module.
std::string BytesFrom(const val& bytes) {
  const auto size = bytes["length"].as<std::size_t>();
  std::string out(size, '\0');
  val(emscripten::typed_memory_view(size, reinterpret_cast<unsigned char*>(out.data())))
      .call<void>("set", bytes);
  return out;
}

// A new Uint8Array holding a copy: a view into the heap would change with the next call.
val BytesTo(std::string_view bytes) {
  const val view(emscripten::typed_memory_view(
      bytes.size(), reinterpret_cast<const unsigned char*>(bytes.data())));
  return val::global("Uint8Array").new_(view);
}

template <class T>
val ArrayOf(const std::vector<T>& items) {
  val out = val::array();
  for (const T& item : items) out.call<void>("push", item);
  return out;
}

template <class T>
std::vector<T> VectorOf(const val& items) {
  std::vector<T> out;
  const auto size = items["length"].as<std::size_t>();
  out.reserve(size);
  for (std::size_t i = 0; i < size; ++i) out.push_back(items[i].as<T>());
  return out;
}

// The trailing bytes as a plain array, so that an edited level's history can be kept as JSON.
val TrailingOf(const Level& level) {
  val out = val::array();
  for (const char b : level.Trailing)
    out.call<void>("push", static_cast<int>(static_cast<unsigned char>(b)));
  return out;
}

// clang-format off
val StartsOf(const Level& l) { return ArrayOf(l.Starts); }
val EndsOf(const Level& l) { return ArrayOf(l.Ends); }
val ObstaclesOf(const Level& l) { return ArrayOf(l.Obstacles); }
void SetStarts(Level& l, val v) { l.Starts = VectorOf<game::level::Start>(v); }
void SetEnds(Level& l, val v) { l.Ends = VectorOf<game::level::End>(v); }
void SetObstacles(Level& l, val v) { l.Obstacles = VectorOf<game::level::Obstacle>(v); }
void SetTrailing(Level& l, val v) { l.Trailing = BytesFrom(v); }
// clang-format on

val Refused(const std::string& problem) {
  val out = val::object();
  out.set("ok", false);
  out.set("problem", problem);
  return out;
}

val RefusedWhy(const std::string& why) {
  val out = val::object();
  out.set("ok", false);
  out.set("why", why);
  return out;
}

val BytesResult(const std::string& bytes) {
  val out = val::object();
  out.set("ok", true);
  out.set("bytes", BytesTo(bytes));
  return out;
}

// The game's reading of a level's bytes: {ok, level, warnings} or {ok: false, problem}.
val Check(const val& data) {
  game::level::Refusal why;
  const auto level = game::level::DecodeLevel(BytesFrom(data), &why);
  if (!level) return Refused(why.Text);
  val out = val::object();
  out.set("ok", true);
  out.set("level", *level);
  out.set("warnings", ArrayOf(game::level::LevelWarnings(*level)));
  return out;
}

// An edited level's bytes: each record count follows its list, as the editor's changes mean.
val Bytes(Level level) {
  game::level::FitCounts(level);
  return BytesTo(game::level::EncodeLevel(level));
}

// The level's text source, or "" when the bytes are no level.
std::string Text(const val& data) {
  game::level::Refusal why;
  const auto level = game::level::DecodeLevel(BytesFrom(data), &why);
  return level ? game::level::FormatLevelText(*level) : std::string();
}

// A text source compiled: {ok, bytes} or {ok: false, problem: "name:line: ..."}.
val Compile(const std::string& text, const std::string& name) {
  game::level::Error error;
  const auto level = game::level::ParseLevelText(text, name, &error);
  if (!level) return Refused(error.Message);
  return BytesResult(game::level::EncodeLevel(*level));
}

std::string Code(const val& data) {
  return game::level::EncodeLevelCode(BytesFrom(data));
}

// A shared level's code, or a link holding one, through the game's decoder and check: {ok,
// bytes} or {ok: false, problem}.
val Decode(const std::string& text) {
  std::string problem;
  const auto bytes = game::level::DecodeLevelCode(text, &problem);
  if (!bytes) return Refused(problem);
  return BytesResult(*bytes);
}

std::shared_ptr<platform::Image> end_image;

// Draws the level as the game shows it, with the solution's commits (flat x, y pairs) played in
// up to the click that would leave it: 640 x 640 RGBA, or null when the level or the solution
// does not play.
val Draw(const val& data, const val& commits) {
  game::level::Refusal why;
  const auto level = game::level::DecodeLevel(BytesFrom(data), &why);
  if (!level) return val::null();
  if (!end_image) {
    std::string problem;
    end_image = platform::LoadImage(app::kEndImagePath, true, &problem);
    if (!end_image) end_image = app::MakeDiscMarker();
  }
  const std::vector<std::int32_t> flat = VectorOf<std::int32_t>(commits);
  std::vector<game::solver::Frame> frames;
  if (flat.size() >= 2) {
    std::vector<game::solver::Point> points;
    for (std::size_t i = 0; i + 1 < flat.size(); i += 2) points.push_back({flat[i], flat[i + 1]});
    frames = game::solver::SolutionFrames(points);
  }
  std::string problem;
  const auto pixels =
      app::LevelPicture(*level, frames.empty() ? nullptr : &frames, end_image, &problem);
  if (!pixels) return val::null();
  std::vector<std::uint8_t> rgba(pixels->size() * 4);
  for (std::size_t i = 0; i < pixels->size(); ++i) {
    const std::uint32_t p = (*pixels)[i];
    rgba[4 * i] = std::uint8_t(p >> 16);
    rgba[4 * i + 1] = std::uint8_t(p >> 8);
    rgba[4 * i + 2] = std::uint8_t(p);
    rgba[4 * i + 3] = 255;
  }
  return val::global("Uint8ClampedArray")
      .new_(val(emscripten::typed_memory_view(rgba.size(), rgba.data())));
}

// Commits as [[x, y], ...].
val PointsOf(const std::vector<game::solver::Point>& points) {
  val out = val::array();
  for (const auto& p : points) {
    val xy = val::array();
    xy.call<void>("push", p.X);
    xy.call<void>("push", p.Y);
    out.call<void>("push", xy);
  }
  return out;
}

// The level last solved exactly, kept for the fair solve the worker asks for next and then for
// the difficulty: they share its candidate positions and every move tested. Dropped once the
// difficulty has been counted.
std::string solver_bytes_;
std::unique_ptr<game::solver::Solver> solver_;

// The solver with the bounds the shipped levels are made with: {found: true, par, commits: [[x,
// y], ...], script, states, tests, peakBytes} or {found: false, why, bounded, exhausted, bounds,
// unreached: [{line, why}, ...], states, tests, peakBytes}, unreached naming the lines that can
// reach no end (line 0: the level has none), whatever the bounds.
val Solve(const val& data, bool fair) {
  std::string bytes = BytesFrom(data);
  game::level::Refusal refused;
  const auto level = game::level::DecodeLevel(bytes, &refused);
  val out = val::object();
  if (!level) {
    out.set("found", false);
    out.set("why", refused.Text);
    return out;
  }
  const game::solver::SolveOptions options = game::solver::kShippedBounds;
  if (!solver_ || bytes != solver_bytes_) {
    solver_ = std::make_unique<game::solver::Solver>(*level, options);
    solver_bytes_ = std::move(bytes);
  }
  const game::solver::Solution sol = solver_->Solve(fair);
  // Without an exact solution nothing follows that could use what this solver holds.
  if (!fair && !sol.Found) {
    solver_.reset();
    solver_bytes_.clear();
  }
  out.set("found", sol.Found);
  // The work it took, for the page's figures.
  out.set("states", static_cast<double>(sol.States));
  out.set("tests", static_cast<double>(sol.SegmentTests));
  out.set("peakBytes", static_cast<double>(sol.PeakBytes));
  if (!sol.Found) {
    out.set("why", sol.Why);
    out.set("bounded", sol.Bounded);
    out.set("exhausted", sol.Exhausted);
    out.set("bounds", game::solver::DescribeBounds(options));
    val unreached = val::array();
    for (const game::solver::UnreachedLine& u : game::solver::LinesReachingNoEnd(*level)) {
      val line = val::object();
      line.set("line", u.Line);
      line.set("why", u.Why);
      unreached.call<void>("push", line);
    }
    out.set("unreached", unreached);
    return out;
  }
  out.set("par", static_cast<int>(sol.Commits.size()));
  out.set("commits", PointsOf(sol.Commits));
  out.set("script", game::solver::SolutionScript(sol));
  return out;
}

// A level from a seed (decimal text, so every 64-bit seed crosses whole), as the level tool's
// generate makes it: {ok: true, bytes, text, par, fairPar, commits: [[x, y], ...], attempt} or
// {ok: false, why}. factors is "" for the default or a list as "2,-1 -2,0"; min_tenths and
// max_tenths, when min_tenths is 0 or more, the band of the fair difficulty in tenths.
val Generate(const std::string& seed, int lines, int min_par, int max_par,
             const std::string& factors, int min_tenths, int max_tenths) {
  game::generator::Request request;
  if (!game::generator::ParseSeed(seed, &request.Seed)) {
    return RefusedWhy("the seed is a whole number from 0 to 18446744073709551615, not '" + seed +
                      "'");
  }
  request.Lines = lines;
  request.MinPar = min_par;
  request.MaxPar = max_par;
  request.MinDifficulty = min_tenths;
  request.MaxDifficulty = max_tenths;
  std::string problem;
  if (!factors.empty() && !game::generator::ParseFactors(factors, &request.Factors, &problem)) {
    return RefusedWhy(problem);
  }
  const auto made = game::generator::Generate(request);
  if (!made.Ok) return RefusedWhy(made.Why);
  val out = BytesResult(game::level::EncodeLevel(made.Level));
  out.set("text", game::generator::GeneratedText(request, made));
  out.set("par", made.Par);
  out.set("fairPar", made.FairPar);
  out.set("difficulty", game::generator::TenthsText(made.DifficultyTenths));
  out.set("attempt", made.Attempt);
  out.set("commits", PointsOf(made.Solution));
  return out;
}

// The difficulty of the level just solved, over the fair moves or all of them: {found: true,
// figure: "17.4", solutions, states} or {found: false, why}. Counts on the solver the solves
// left, so nothing is searched twice.
val Difficulty(const val& data, bool fair) {
  std::string bytes = BytesFrom(data);
  val out = val::object();
  if (!solver_ || bytes != solver_bytes_) {
    game::level::Refusal refused;
    const auto level = game::level::DecodeLevel(bytes, &refused);
    if (!level) {
      out.set("found", false);
      out.set("why", refused.Text);
      return out;
    }
    solver_ = std::make_unique<game::solver::Solver>(*level, game::solver::kShippedBounds);
  }
  const game::solver::DifficultyFigure d = solver_->Difficulty(fair);
  solver_.reset();
  solver_bytes_.clear();
  out.set("found", d.Found);
  if (!d.Found) {
    out.set("why", d.Why);
    return out;
  }
  out.set("figure", game::solver::FormatDifficulty(d.Figure));
  out.set("solutions", static_cast<double>(d.Solutions));
  out.set("states", static_cast<double>(d.States));
  return out;
}

// The hint from a game state's bytes (game::StateBytes): {rings: [[x, y], ...], message}. A ring
// off every number (an end gone infinite) is left out: it would show nowhere.
val Hint(const val& data) {
  const std::string bytes = BytesFrom(data);
  game::GameState state;
  std::string problem;
  app::HintPlan plan;
  if (!game::StateFromBytes({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                            state, &problem)) {
    plan.message = problem;
  } else {
    plan = app::PlanHint(state);
  }
  val rings = val::array();
  for (const auto& p : plan.rings) {
    if (!std::isfinite(p.X) || !std::isfinite(p.Y)) continue;
    val xy = val::array();
    xy.call<void>("push", p.X);
    xy.call<void>("push", p.Y);
    rings.call<void>("push", xy);
  }
  val out = val::object();
  out.set("rings", rings);
  out.set("message", plan.message);
  return out;
}

// The daily level of a date written YYYY-MM-DD: {ok, bytes, par, fair} or {ok: false, problem}.
val Daily(const std::string& date_text) {
  std::string problem;
  const auto date = game::ParseDailyDate(date_text, &problem);
  if (!date) return Refused(problem);
  const auto level = game::MakeDailyLevel(*date, &problem);
  if (!level) return Refused(problem);
  val out = BytesResult(level->Bytes);
  out.set("par", level->Par);
  out.set("fair", level->FairPar);
  return out;
}

}  // namespace

EMSCRIPTEN_BINDINGS(skerrilan_level_tools) {
  using namespace emscripten;
  using game::level::End;
  using game::level::Obstacle;
  using game::level::Start;
  value_array<Start>("Start")
      .element(&Start::X)
      .element(&Start::Y)
      .element(&Start::FX)
      .element(&Start::FY);
  value_array<End>("End").element(&End::X).element(&End::Y);
  value_array<Obstacle>("Obstacle")
      .element(&Obstacle::X)
      .element(&Obstacle::Y)
      .element(&Obstacle::W)
      .element(&Obstacle::H);
  value_array<game::level::Counts>("Counts")
      .element(emscripten::index<0>())
      .element(emscripten::index<1>())
      .element(emscripten::index<2>())
      .element(emscripten::index<3>())
      .element(emscripten::index<4>())
      .element(emscripten::index<5>());
  value_object<Level>("Level")
      .field("header", &Level::Header)
      .field("starts", &StartsOf, &SetStarts)
      .field("ends", &EndsOf, &SetEnds)
      .field("obstacles", &ObstaclesOf, &SetObstacles)
      .field("trailing", &TrailingOf, &SetTrailing);
  function("check", &Check);
  function("bytes", &Bytes);
  function("text", &Text);
  function("compile", &Compile);
  function("code", &Code);
  function("decode", &Decode);
  function("draw", &Draw);
  function("solve", &Solve);
  function("difficulty", &Difficulty);
  function("hint", &Hint);
  function("generate", &Generate);
  function("daily", &Daily);
  constant("mostBytes", static_cast<double>(game::level::kMostBytes));
}
