// The seeded level generator: starts and ends drawn where each line can reach its end, walls put
// across the current shortest solution while the par is below the one drawn for the attempt, and
// then every wall taken out again whose going leaves both pars as they are.

#include "game/generator/generator.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <utility>

#include "game/generator/random.h"
#include "game/generator/whole.h"
#include "game/level/warnings.h"
#include "game/model.h"

namespace game::generator {

namespace {

using game::level::End;
using game::level::Level;
using game::level::Obstacle;
using game::level::Start;
using game::solver::Point;

// Walls tried in one attempt, and the most a level keeps: enough for a par of 12 with one line,
// few enough that an attempt's solves stay a bounded number.
constexpr int kProposals = 40;
constexpr int kMostObstacles = 14;

struct Pars {
  bool Found = false;
  bool Bounded = false;  // a bound was reached: nothing is known
  int Exact = 0, Fair = 0;
  std::vector<Point> ExactCommits, FairCommits;
  Odds Fairly;  // for the fair difficulty, when asked
};

// The figure in tenths from whole numbers alone: the most tenths it is at least.
int Tenths(const Odds& odds) {
  int lo = 0, hi = 1000;  // at least lo, not at least hi
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    (FigureAtLeast(odds, mid) ? lo : hi) = mid;
  }
  return lo;
}

void Fit(Level& level) {
  level.Header = game::level::NaturalCounts(level);
}

// The pars under the generator's bounds, and the fair difficulty when asked; a bound reached
// counts as no proof. The memo carries the tests of moves from one level to the next.
//
// Where the caller only takes a level whose par is at least `least` and whose fair par is at most
// `most`, less is asked: the searches stop at `most` commits (the fair par is never below the
// par), and a par below `least` is no proof without the fair search. Both give what the caller
// would have taken, and nothing else: a level found within `most` is found alike, by the same
// search up to there.
Pars Prove(const Level& level, bool difficulty, game::solver::MoveMemo* memo,
           const std::atomic<bool>* stop, int most = kMostPar, int least = 0) {
  game::solver::SolveOptions bounds = kGeneratorBounds;
  bounds.MaxCommits = most;
  // A solve stopped by the flag is no proof; the run then ends at its next look at the flag.
  bounds.Cancel = stop;
  game::solver::Solver solver(level, bounds, memo);
  const auto exact = solver.Solve(false);
  Pars p;
  p.Bounded = exact.Bounded;
  if (!exact.Found || static_cast<int>(exact.Commits.size()) < least) return p;
  const auto fair = solver.Solve(true);
  p.Bounded = fair.Bounded;
  if (!fair.Found) return p;
  p.Exact = static_cast<int>(exact.Commits.size());
  p.Fair = static_cast<int>(fair.Commits.size());
  p.ExactCommits = exact.Commits;
  p.FairCommits = fair.Commits;
  if (difficulty) {
    const auto d = solver.Difficulty(true);
    p.Bounded = d.Bounded;
    if (!d.Found) return p;
    p.Fairly = {d.Par, static_cast<std::uint64_t>(d.Candidates), d.Solutions};
  }
  p.Found = true;
  return p;
}

std::int64_t Dist2(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) {
  return (ax - bx) * (ax - bx) + (ay - by) * (ay - by);
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

std::int64_t CeilDiv(std::int64_t a, std::int64_t b) {
  return -FloorDiv(-a, b);
}

// Ends and the pointer's targets keep this far inside the window.
constexpr int kEndMargin = 30, kPointerMargin = 20;

// A pointer coordinate that brings a line with start s and factor f onto an end inside the
// window, and that end's coordinate; false when no pointer place in the window does.
bool AxisTarget(Random& rng, std::int64_t s, std::int64_t f, std::int64_t p0, std::int64_t* end) {
  if (f == 0) {
    *end = s;
    return true;
  }
  const std::int64_t a = kEndMargin - s, b = game::solver::kWindow - kEndMargin - s;
  std::int64_t lo = f > 0 ? CeilDiv(a, f) : CeilDiv(b, f);
  std::int64_t hi = f > 0 ? FloorDiv(b, f) : FloorDiv(a, f);
  lo = std::max<std::int64_t>(lo + p0, kPointerMargin);
  hi = std::min<std::int64_t>(hi + p0, game::solver::kWindow - kPointerMargin);
  if (lo > hi) return false;
  *end = s + f * (rng.Range(lo, hi) - p0);
  return true;
}

// Starts and ends with no obstacles: each line's end lies where some pointer place in the window
// brings its free end, away from the other ends and from the starts.
bool Layout(Random& rng, const Request& request, Level* level) {
  const std::vector<Factor> defaults = DefaultFactors();
  const std::vector<Factor>& pool = request.Factors.empty() ? defaults : request.Factors;
  level->Starts.clear();
  level->Ends.clear();
  level->Obstacles.clear();
  const std::int64_t x0 = rng.Range(80, 560), y0 = rng.Range(80, 560);
  for (int l = 0; l < request.Lines; ++l) {
    const Factor f =
        l == 0 && request.Factors.empty()
            ? Factor{1, 1}
            : pool[static_cast<std::size_t>(rng.Range(0, std::int64_t(pool.size()) - 1))];
    bool placed = false;
    for (int tries = 0; tries < 40 && !placed; ++tries) {
      const std::int64_t sx = l == 0 ? x0 : rng.Range(40, 600);
      const std::int64_t sy = l == 0 ? y0 : rng.Range(40, 600);
      bool room = true;
      for (const Start& s : level->Starts) room = room && Dist2(sx, sy, s.X, s.Y) >= 60 * 60;
      for (const End& e : level->Ends) room = room && Dist2(sx, sy, e.X, e.Y) >= 60 * 60;
      if (!room) continue;
      std::int64_t ex = 0, ey = 0;
      if (!AxisTarget(rng, sx, f.X, x0, &ex) || !AxisTarget(rng, sy, f.Y, y0, &ey)) continue;
      // Far enough that a line's way to its end is a path, not a step.
      if (Dist2(sx, sy, ex, ey) < 160 * 160) continue;
      for (const Start& s : level->Starts) room = room && Dist2(ex, ey, s.X, s.Y) >= 50 * 50;
      for (const End& e : level->Ends) room = room && Dist2(ex, ey, e.X, e.Y) >= 70 * 70;
      if (!room) continue;
      level->Starts.push_back(
          {std::int32_t(sx), std::int32_t(sy), std::int32_t(f.X), std::int32_t(f.Y)});
      level->Ends.push_back({std::int32_t(ex), std::int32_t(ey)});
      placed = true;
    }
    if (!placed) return false;
  }
  Fit(*level);
  return true;
}

bool Covers(const Obstacle& o, std::int64_t x, std::int64_t y, int margin) {
  return x > o.X - margin && x < std::int64_t{o.X} + o.W + margin && y > o.Y - margin &&
         y < std::int64_t{o.Y} + o.H + margin;
}

// A wall (or now and then a block) across one segment of the solution in hand: the free ends'
// path is followed line by line until each touches an end. False when the draw gives nothing
// worth trying.
bool Propose(Random& rng, const Level& level, const std::vector<Point>& commits, Obstacle* out) {
  struct Segment {
    std::int64_t AX, AY, BX, BY;
  };
  std::vector<Segment> segments;
  const Start& s0 = level.Starts[0];
  for (const Start& s : level.Starts) {
    std::int64_t ax = s.X, ay = s.Y;
    for (const Point& c : commits) {
      const std::int64_t bx = s.X + std::int64_t{s.FX} * (c.X - s0.X);
      const std::int64_t by = s.Y + std::int64_t{s.FY} * (c.Y - s0.Y);
      if (Dist2(ax, ay, bx, by) >= 20 * 20) segments.push_back({ax, ay, bx, by});
      ax = bx;
      ay = by;
      bool done = false;
      for (const End& e : level.Ends) {
        done = done || Dist2(ax, ay, e.X, e.Y) <= game::EndRadius * game::EndRadius;
      }
      if (done) break;
    }
  }
  if (segments.empty()) return false;
  const Segment& g = segments[std::size_t(rng.Range(0, std::int64_t(segments.size()) - 1))];
  const std::int64_t t = rng.Range(25, 75);
  const std::int64_t mx = g.AX + (g.BX - g.AX) * t / 100, my = g.AY + (g.BY - g.AY) * t / 100;
  const int w = game::solver::kWindow;
  if (mx < 10 || mx > w - 10 || my < 10 || my > w - 10) return false;
  const bool across = std::llabs(g.BX - g.AX) >= std::llabs(g.BY - g.AY);  // a wall upright
  std::int64_t ow = 0, oh = 0, ox = 0, oy = 0;
  const std::int64_t kind = rng.Range(0, 4);
  if (kind == 0) {
    ow = rng.Range(40, 140);
    oh = rng.Range(40, 140);
  } else {
    (across ? ow : oh) = rng.Range(12, 30);
    (across ? oh : ow) = rng.Range(100, 360);
  }
  // The segment crosses the obstacle somewhere along it, not always at its middle.
  ox = mx - rng.Range(ow / 5, ow * 4 / 5);
  oy = my - rng.Range(oh / 5, oh * 4 / 5);
  if (kind >= 3) {
    // A spur from the window's edge: a way round on one side only, so detours add up.
    const std::int64_t reach = rng.Range(30, 120);
    const bool from_low = rng.Chance(1, 2);
    std::int64_t& pos = across ? oy : ox;
    std::int64_t& len = across ? oh : ow;
    const std::int64_t mid = across ? my : mx;
    pos = from_low ? -1 : mid - reach;
    len = from_low ? mid + reach + 1 : w + 1 - pos;
  }
  // Near an edge it runs on out of the window, so no line goes round it out of sight.
  constexpr std::int64_t kEdge = 30, kBeyond = 160;
  if (ox < kEdge) {
    ow += ox + kBeyond;
    ox = -kBeyond;
  }
  if (oy < kEdge) {
    oh += oy + kBeyond;
    oy = -kBeyond;
  }
  if (ox + ow > w - kEdge) ow = w + kBeyond - ox;
  if (oy + oh > w - kEdge) oh = w + kBeyond - oy;
  const Obstacle o{std::int32_t(ox), std::int32_t(oy), std::int32_t(ow), std::int32_t(oh)};
  // Off every start (a line that starts inside a wall can never commit) and end.
  constexpr int kClear = game::EndRadius + 8;
  for (const Start& s : level.Starts) {
    if (Covers(o, s.X, s.Y, kClear)) return false;
  }
  for (const End& e : level.Ends) {
    if (Covers(o, e.X, e.Y, kClear)) return false;
  }
  *out = o;
  return true;
}

std::string Band(int lo, int hi) {
  return lo == hi ? std::to_string(lo) : std::to_string(lo) + " to " + std::to_string(hi);
}

std::string TenthsBand(int lo, int hi) {
  return lo == hi ? TenthsText(lo) : TenthsText(lo) + " to " + TenthsText(hi);
}

std::string FactorsText(const std::vector<Factor>& factors) {
  std::string out;
  for (const Factor& f : factors) {
    if (!out.empty()) out += ' ';
    out += std::to_string(f.X) + ',' + std::to_string(f.Y);
  }
  return out;
}

}  // namespace

std::vector<Factor> DefaultFactors() {
  return {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}, {2, 2}, {2, -1}, {-2, 0},
          {3, 1}, {1, -2}, {-1, 2}, {2, 1},   {1, 0}, {0, -1}};
}

std::string CheckRequest(const Request& request) {
  if (request.Lines < 1 || request.Lines > kMostLines) {
    return "a level has 1 to " + std::to_string(kMostLines) + " lines, not " +
           std::to_string(request.Lines);
  }
  if (request.MinPar < 2) {
    return "a par of " + std::to_string(request.MinPar) +
           " cannot be asked: a level done in one commit is no puzzle";
  }
  if (request.MaxPar < request.MinPar) {
    return "the par band " + std::to_string(request.MinPar) + " to " +
           std::to_string(request.MaxPar) + " is empty";
  }
  if (request.MinPar > kMostPar) {
    return "a par of " + std::to_string(request.MinPar) + " is more than the " +
           std::to_string(kMostPar) + " commits the solver searches";
  }
  if (request.Attempts < 1) return "at least one attempt is needed";
  if (request.MinDifficulty >= 0 && request.MaxDifficulty < request.MinDifficulty) {
    return "the difficulty band " + TenthsText(request.MinDifficulty) + " to " +
           TenthsText(request.MaxDifficulty) + " is empty";
  }
  for (const Factor& f : request.Factors) {
    if (f.X == 0 && f.Y == 0) return "factors 0,0 would make a line that never moves";
  }
  return "";
}

Generated Generate(const Request& request) {
  Generated g;
  g.Why = CheckRequest(request);
  if (!g.Why.empty()) return g;
  const int max_par = std::min(request.MaxPar, kMostPar);
  const bool by_difficulty = request.MinDifficulty >= 0;
  const auto short_of = [&](const Pars& p, int target) {
    return by_difficulty ? !FigureAtLeast(p.Fairly, request.MinDifficulty) : p.Exact < target;
  };
  Random seeds(request.Seed);
  game::solver::MoveMemo memo;
  const auto stopped = [&] {
    if (!request.Stop || !request.Stop->load(std::memory_order_relaxed)) return false;
    g.Why = "stopped before a level was made";
    return true;
  };
  for (int attempt = 1; attempt <= request.Attempts; ++attempt) {
    if (stopped()) return g;
    // Each attempt draws from its own stream, so one attempt's draws never shift the next's.
    Random rng(seeds.Next());
    Level level;
    if (!Layout(rng, request, &level)) continue;
    Pars pars = Prove(level, by_difficulty, &memo, request.Stop, max_par);
    if (!pars.Found || pars.Fair > max_par) continue;
    const int target = static_cast<int>(rng.Range(request.MinPar, max_par));
    for (int tries = 0; tries < kProposals && short_of(pars, target) &&
                        static_cast<int>(level.Obstacles.size()) < kMostObstacles;
         ++tries) {
      if (stopped()) return g;
      Obstacle o;
      if (!Propose(rng, level, pars.ExactCommits, &o)) continue;
      level.Obstacles.push_back(o);
      Fit(level);
      Pars next = Prove(level, by_difficulty, &memo, request.Stop, max_par, pars.Exact);
      // A wall that raises nothing asked is kept now and then: two of them together may.
      const bool raises = next.Exact > pars.Exact || next.Fair > pars.Fair ||
                          (by_difficulty && next.Found && OddsRise(pars.Fairly, next.Fairly));
      if (next.Found && next.Exact >= pars.Exact && next.Fair <= max_par &&
          (!by_difficulty || FigureAtMost(next.Fairly, request.MaxDifficulty)) &&
          (raises || rng.Chance(1, 3))) {
        pars = std::move(next);
      } else {
        level.Obstacles.pop_back();
        Fit(level);
      }
    }
    if (pars.Exact < request.MinPar || (by_difficulty && short_of(pars, 0))) continue;
    // Every obstacle left must change a par when it goes.
    bool proven = true;
    for (std::size_t i = 0; i < level.Obstacles.size() && proven;) {
      if (stopped()) return g;
      Level without = level;
      without.Obstacles.erase(without.Obstacles.begin() + std::ptrdiff_t(i));
      Fit(without);
      const Pars p = Prove(without, false, &memo, request.Stop);
      proven = !p.Bounded;
      if (p.Found && p.Exact == pars.Exact && p.Fair == pars.Fair) {
        level = std::move(without);
        pars = p;
        i = 0;
      } else {
        ++i;
      }
    }
    if (!proven || !game::solver::OneCommitSolutions(level).empty() ||
        !game::level::LevelWarnings(level).empty()) {
      continue;
    }
    // The figure, and for a difficulty asked its band, which the obstacles taken out may have
    // moved.
    pars = Prove(level, true, &memo, request.Stop);
    if (!pars.Found || (by_difficulty && (!FigureAtLeast(pars.Fairly, request.MinDifficulty) ||
                                          !FigureAtMost(pars.Fairly, request.MaxDifficulty)))) {
      continue;
    }
    g.Ok = true;
    g.Level = std::move(level);
    g.Par = pars.Exact;
    g.FairPar = pars.Fair;
    g.DifficultyTenths = Tenths(pars.Fairly);
    g.Solution = std::move(pars.FairCommits);
    g.Attempt = attempt;
    return g;
  }
  // The last attempt's solves may have been the ones stopped.
  if (stopped()) return g;
  g.Why = "no level with " +
          (by_difficulty ? "difficulty " + TenthsBand(request.MinDifficulty, request.MaxDifficulty)
                         : "par " + Band(request.MinPar, request.MaxPar)) +
          " for " + std::to_string(request.Lines) + (request.Lines == 1 ? " line" : " lines") +
          " from seed " + std::to_string(request.Seed) + " after " +
          std::to_string(request.Attempts) + (request.Attempts == 1 ? " attempt" : " attempts");
  return g;
}

std::string GeneratedText(const Request& request, const Generated& generated) {
  std::string out =
      "# Generated from seed " + std::to_string(request.Seed) + ", " +
      std::to_string(request.Lines) + (request.Lines == 1 ? " line" : " lines") +
      (request.MinDifficulty >= 0
           ? ", difficulty " + TenthsBand(request.MinDifficulty, request.MaxDifficulty)
           : ", par " + Band(request.MinPar, request.MaxPar));
  if (!request.Factors.empty()) out += ", factors " + FactorsText(request.Factors);
  out += ": par " + std::to_string(generated.Par) + ", fair par " +
         std::to_string(generated.FairPar) + ", difficulty " +
         TenthsText(generated.DifficultyTenths) + "\n";
  return out + game::level::FormatLevelText(generated.Level);
}

bool ParseSeed(std::string_view text, std::uint64_t* seed) {
  if (text.empty() || text.size() > 20) return false;
  std::uint64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    const auto d = static_cast<std::uint64_t>(c - '0');
    if (v > (~std::uint64_t{0} - d) / 10) return false;
    v = v * 10 + d;
  }
  *seed = v;
  return true;
}

bool ParseTenths(std::string_view text, int* tenths) {
  int whole = 0, digits = 0, tenth = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    whole = whole * 10 + (text[i] - '0');
  }
  if (digits == 0 || digits > 2) return false;
  if (i < text.size()) {
    if (text[i] != '.' || i + 2 != text.size() || text[i + 1] < '0' || text[i + 1] > '9') {
      return false;
    }
    tenth = text[i + 1] - '0';
  }
  *tenths = whole * 10 + tenth;
  return true;
}

std::string TenthsText(int tenths) {
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

bool ParseFactors(std::string_view text, std::vector<Factor>* factors, std::string* problem) {
  std::vector<Factor> out;
  std::size_t i = 0;
  auto number = [&](int* n) {
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
      negative = true;
      ++i;
    }
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    int v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      v = v * 10 + (text[i] - '0');
      if (v > 4) return false;
      ++i;
    }
    *n = negative ? -v : v;
    return true;
  };
  auto bad = [&](const std::string& why) {
    *problem = "factors '" + std::string(text) + "': " + why;
    return false;
  };
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == ';')) ++i;
    if (i >= text.size()) break;
    Factor f;
    if (!number(&f.X) || i >= text.size() || text[i] != ',' || (++i, !number(&f.Y))) {
      return bad("each factor is X,Y with whole numbers from -4 to 4, as in 2,-1 -2,0 3,1");
    }
    if (f.X == 0 && f.Y == 0) return bad("0,0 would make a line that never moves");
    if (std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
  }
  if (out.empty()) return bad("no factor given");
  *factors = std::move(out);
  return true;
}

}  // namespace game::generator
