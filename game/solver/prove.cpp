// The exhaustive search over every window position: reachable sets by row sweeps, breadth first
// by layers of (lines finished, contacts), checked against the rules at the end.

#include "game/solver/prove.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "game/model.h"
#include "game/rules.h"
#include "game/solver/obstacle_test.h"
#include "game/state.h"

namespace game::solver {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// How far inside a shadow's edge, in pointer pixels, a position counts as certainly in or out.
// The sums below lose far less; everything nearer the edge gets the exact test.
constexpr double kEdge = 1e-3;
// Free ends stay whole numbers, exact in a float, below this.
constexpr double kExactFloat = 16777216.0;
constexpr int kMostLines = 12;
constexpr std::int64_t kMostPairs = 4096;
constexpr int kPixels = kWindow * kWindow;
constexpr std::uint32_t kNoParent = ~0u;
constexpr int kPixelBits = 19;  // 640 * 640 < 2^19
static_assert(kPixels <= (1 << kPixelBits));

// A closed box in the pointer's plane; a zero factor makes an axis all or nothing.
struct QBox {
  double X0 = 0, X1 = -1, Y0 = 0, Y1 = -1;
  bool Empty() const { return !(X0 <= X1) || !(Y0 <= Y1); }
};

// The part of row y of the points Q for which segment P-Q meets box b, as [*lo, *hi] (either may
// be infinite); false when there is none. The shadow of a convex box seen from a point is convex,
// so it meets a row in one interval.
bool ShadowRow(double px, double py, const QBox& b, double y, double* lo, double* hi) {
  if (y == py) {
    if (py < b.Y0 || py > b.Y1) return false;
    if (px >= b.X0 && px <= b.X1) {
      *lo = -kInf;
      *hi = kInf;
    } else if (px < b.X0) {
      *lo = b.X0;
      *hi = kInf;
    } else {
      *lo = -kInf;
      *hi = b.X1;
    }
    return true;
  }
  const double dy = y - py;
  double ta = (b.Y0 - py) / dy, tb = (b.Y1 - py) / dy;
  if (ta > tb) std::swap(ta, tb);
  ta = std::max(ta, 0.0);
  tb = std::min(tb, 1.0);
  if (!(ta <= tb)) return false;
  if (ta == 0) {
    // The segment leaves from within the box's rows.
    if (px >= b.X0 && px <= b.X1) {
      *lo = -kInf;
      *hi = kInf;
      return true;
    }
    if (tb == 0) return false;
    if (px < b.X0) {
      *lo = px + (b.X0 - px) / tb;
      *hi = kInf;
    } else {
      *lo = -kInf;
      *hi = px + (b.X1 - px) / tb;
    }
    return true;
  }
  // x at parameter t is px + (x - px) t, inside when x lies in px + ([X0, X1] - px) / t; the
  // union over t in [ta, tb] has its ends at ta or tb.
  const double l0 = px + (b.X0 - px) / ta, l1 = px + (b.X0 - px) / tb;
  const double h0 = px + (b.X1 - px) / ta, h1 = px + (b.X1 - px) / tb;
  *lo = std::min(l0, l1);
  *hi = std::max(h0, h1);
  return true;
}

// The window columns from ceil(lo) to floor(hi), clamped; empty when first > last.
void Columns(double lo, double hi, int* first, int* last) {
  lo = std::clamp(lo, -2.0, double(kWindow) + 1);
  hi = std::clamp(hi, -2.0, double(kWindow) + 1);
  *first = std::max(0, int(std::ceil(lo)));
  *last = std::min(kWindow - 1, int(std::floor(hi)));
}

// Bits a..b of a word.
std::uint64_t WordRange(int a, int b) {
  const std::uint64_t hi = b == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (b + 1)) - 1;
  return hi & ~((std::uint64_t{1} << a) - 1);
}

void SetRange(std::uint64_t* row, int first, int last) {
  for (int w = first / 64; w <= last / 64; ++w) {
    row[w] |= WordRange(std::max(first, w * 64) - w * 64, std::min(last, w * 64 + 63) - w * 64);
  }
}

bool AnyBits(const std::uint64_t* row) {
  std::uint64_t any = 0;
  for (int w = 0; w < kRowWords; ++w) any |= row[w];
  return any != 0;
}

struct Wall {
  game::TVector P, S;
  ObstacleTest Test;
};

// One wall as one line sees it: where in the pointer's plane its free end would be inside the
// wall's inner area (every move through there is blocked) and inside the wall grown a little
// (no move that misses it is).
struct LineWall {
  QBox In, Out;
  int Index;
};

struct LineOf {
  double SX, SY, FX, FY;
  std::vector<LineWall> Walls;
  WindowBits Touch;                // positions where its free end reaches an end
  WindowBits Inside;               // where its free end is inside a wall: no move ends there
  std::vector<std::uint8_t> Ends;  // how many, per position
};

// The work one worker has done since it last reported.
struct Tally {
  std::int64_t Rows = 0, Tests = 0;
};

// The shared counts and the reasons to stop.
class Limits {
 public:
  explicit Limits(const ProveOptions& o) : o_(o) {}
  // False once a bound is passed or a stop is asked for.
  bool Go(const Tally& t) const {
    if (o_.Cancel && o_.Cancel->load(std::memory_order_relaxed)) return false;
    if (stop_.load(std::memory_order_relaxed)) return false;
    return rows_.load(std::memory_order_relaxed) + t.Rows <= o_.MaxRows &&
           tests_.load(std::memory_order_relaxed) + t.Tests <= o_.MaxSegmentTests;
  }
  void Add(Tally* t) {
    rows_ += t->Rows;
    tests_ += t->Tests;
    *t = {};
  }
  bool Hold(std::int64_t bytes) {
    const std::int64_t now = bytes_ += bytes;
    std::int64_t peak = peak_.load();
    while (now > peak && !peak_.compare_exchange_weak(peak, now)) {
    }
    if (now > o_.MaxBytes) {
      over_memory_ = true;
      return false;
    }
    return true;
  }
  // Whether the counts, now complete, are within every bound.
  bool Within() const {
    return rows_ <= o_.MaxRows && tests_ <= o_.MaxSegmentTests && !over_memory_;
  }
  bool Cancelled() const { return o_.Cancel && o_.Cancel->load(); }
  void Stop() { stop_ = true; }
  void Resume() { stop_ = false; }
  std::int64_t Rows() const { return rows_; }
  std::int64_t Tests() const { return tests_; }
  std::int64_t Peak() const { return peak_; }
  std::string Which() const {
    if (over_memory_) return std::to_string(o_.MaxBytes >> 20) + " MB";
    if (rows_ > o_.MaxRows) return std::to_string(o_.MaxRows) + " rows swept";
    return std::to_string(o_.MaxSegmentTests) + " segment tests";
  }

 private:
  const ProveOptions& o_;
  std::atomic<std::int64_t> rows_{0}, tests_{0}, bytes_{0}, peak_{0};
  std::atomic<bool> stop_{false}, over_memory_{false};
};

// The level as the search sees it.
class Board {
 public:
  // Why the search cannot model the level, or "" when it can.
  std::string Load(const game::level::Level& level, bool fair) {
    if (!InstallLevel(state_, level)) {
      return "the game refuses the level: its counts announce more records than it has";
    }
    fair_ = fair;
    const int n = int(state_.Starts.size());
    if (n > kMostLines) return "more than " + std::to_string(kMostLines) + " lines";
    // What one position's sweep and the set-up cost grows with this.
    const std::int64_t pairs =
        std::int64_t(n) * std::int64_t(state_.Obstacles.size() + state_.Ends.size());
    if (pairs > kMostPairs) {
      return "too large for the search: " + std::to_string(pairs) +
             " pairs of a line and a wall or an end, at most " + std::to_string(kMostPairs);
    }
    if (n > 0) {
      p0_ = {int(state_.PointerX), int(state_.PointerY)};
      if (p0_.X < 0 || p0_.X >= kWindow || p0_.Y < 0 || p0_.Y >= kWindow) {
        return "the first start lies outside the window";
      }
    }
    for (const auto& o : state_.Obstacles) {
      if (o && o->Size->X > 0 && o->Size->Y > 0) {
        walls_.push_back({*o->Position, *o->Size, ObstacleTest(*o->Position, *o->Size)});
      }
    }
    for (const auto& e : state_.Ends) {
      if (e) ends_.push_back(*e->Position);
    }
    for (int i = 0; i < n; ++i) {
      const auto& s = state_.Starts[i];
      LineOf line{s->Position->X, s->Position->Y, s->MSFactor->X, s->MSFactor->Y, {}, {}, {}, {}};
      for (const double v :
           {line.SX + std::fabs(line.FX) * kWindow, line.SY + std::fabs(line.FY) * kWindow,
            line.SX - std::fabs(line.FX) * kWindow, line.SY - std::fabs(line.FY) * kWindow}) {
        if (!(std::fabs(v) < kExactFloat)) {
          return "a free end can leave the range where the game's floats are exact";
        }
      }
      lines_.push_back(std::move(line));
    }
    for (auto& line : lines_) Prepare(&line);
    return "";
  }

  int Lines() const { return int(lines_.size()); }
  Point Start() const { return p0_; }
  const game::GameState& State() const { return state_; }
  const LineOf& Line(int l) const { return lines_[l]; }
  std::uint32_t All() const { return Lines() == 32 ? ~0u : (1u << Lines()) - 1; }

  game::TVector At(int l, int x, int y) const {
    const LineOf& line = lines_[l];
    return {float(line.SX + line.FX * (x - p0_.X)), float(line.SY + line.FY * (y - p0_.Y))};
  }

  // Whether line l's move from pointer `from` to (x, y) is blocked by a wall: the solver's test.
  bool Blocked(int l, Point from, int x, int y, Tally* t) const {
    const game::TVector a = At(l, from.X, from.Y), b = At(l, x, y);
    for (const LineWall& lw : lines_[l].Walls) {
      const Wall& w = walls_[lw.Index];
      ++t->Tests;
      if (MoveHits(w.Test, a, b, w.P, w.S, fair_)) return true;
    }
    return false;
  }

  // Narrows row y of `row` to the positions line l can move to from `from`.
  void NarrowRow(int l, Point from, int y, std::uint64_t* row, Tally* t) const {
    struct Band {
      int Wall, First, Last;
    };
    thread_local std::vector<Band> bands;
    bands.clear();
    std::uint64_t blocked[kRowWords] = {};
    const game::TVector a = At(l, from.X, from.Y);
    const double px = from.X, py = from.Y;
    for (const LineWall& lw : lines_[l].Walls) {
      double lo, hi;
      if (!ShadowRow(px, py, lw.Out, y, &lo, &hi)) continue;
      int b0, b1;
      Columns(lo - kEdge, hi + kEdge, &b0, &b1);
      if (b0 > b1) continue;
      int c0 = 1, c1 = 0;
      if (!lw.In.Empty() && ShadowRow(px, py, lw.In, y, &lo, &hi)) {
        Columns(lo + kEdge, hi - kEdge, &c0, &c1);
      }
      if (c0 <= c1) {
        SetRange(blocked, c0, c1);
        if (b0 < c0) bands.push_back({lw.Index, b0, c0 - 1});
        if (c1 < b1) bands.push_back({lw.Index, c1 + 1, b1});
      } else {
        bands.push_back({lw.Index, b0, b1});
      }
    }
    for (int w = 0; w < kRowWords; ++w) row[w] &= ~blocked[w];
    for (const Band& band : bands) {
      const Wall& wall = walls_[band.Wall];
      for (int wd = band.First / 64; wd <= band.Last / 64; ++wd) {
        const std::uint64_t m = WordRange(std::max(band.First, wd * 64) - wd * 64,
                                          std::min(band.Last, wd * 64 + 63) - wd * 64);
        for (std::uint64_t open = row[wd] & m; open != 0; open &= open - 1) {
          const int x = wd * 64 + std::countr_zero(open);
          ++t->Tests;
          if (MoveHits(wall.Test, a, At(l, x, y), wall.P, wall.S, fair_)) {
            row[wd] &= ~(std::uint64_t{1} << (x % 64));
          }
        }
      }
    }
  }

 private:
  void Prepare(LineOf* line) {
    auto axis = [](double s, double f, double p0, double e0, double e1, double* q0, double* q1) {
      if (!(e0 <= e1)) {
        *q0 = 0;
        *q1 = -1;
        return;
      }
      if (f == 0) {
        if (s >= e0 && s <= e1) {
          *q0 = -kInf;
          *q1 = kInf;
        } else {
          *q0 = 0;
          *q1 = -1;
        }
        return;
      }
      *q0 = p0 + (e0 - s) / f;
      *q1 = p0 + (e1 - s) / f;
      if (*q0 > *q1) std::swap(*q0, *q1);
    };
    auto box = [&](double x0, double x1, double y0, double y1) {
      QBox q;
      axis(line->SX, line->FX, p0_.X, x0, x1, &q.X0, &q.X1);
      axis(line->SY, line->FY, p0_.Y, y0, y1, &q.Y0, &q.Y1);
      return q;
    };
    for (int i = 0; i < int(walls_.size()); ++i) {
      const Wall& w = walls_[i];
      const double x0 = w.P.X, x1 = double(w.P.X) + w.S.X;
      const double y0 = w.P.Y, y1 = double(w.P.Y) + w.S.Y;
      LineWall lw;
      lw.Index = i;
      // Where a sample the game finds inside can come from. A sample's x is a whole x of the
      // segment, so one of the inner columns, but for a vertical segment left of x = 0, whose
      // one sample is a column to the right of its free end. Its y is the segment's truncated
      // toward 0, so the segment passes up to a pixel below the inner rows (above, at y < 0).
      const double ox0 = x0 < 0 ? x0 : x0 + 1, ox1 = x1 - 1;
      const double oy0 = y0 + 1 <= 0 ? y0 : y0 + 1, oy1 = y1 - 1 >= 0 ? y1 : y1 - 1;
      lw.Out = box(ox0 - 0.01, ox1 + 0.01, oy0 - 0.01, oy1 + 0.01);
      if (lw.Out.Empty()) continue;
      // Crossing the inner area is blocked when fair; the game's test alone has no such area.
      if (fair_) lw.In = box(x0 + 1, x1 - 1, y0 + 1, y1 - 1);
      line->Walls.push_back(lw);
    }
    line->Inside.assign(kWindowWords, 0);
    for (const Wall& w : walls_) {
      // A fair move ending in the inner area crosses it. Under the game's test alone the free
      // end is a sample, its y perhaps a pixel off by the slope's rounding, and a vertical
      // segment's one sample may be a column to the right of it.
      const double x0 = w.P.X + 1.0, y0 = w.P.Y + (fair_ ? 1.0 : 2.0);
      const double x1 = double(w.P.X) + w.S.X - (fair_ ? 1.0 : 2.0);
      const double y1 = double(w.P.Y) + w.S.Y - (fair_ ? 1.0 : 2.0);
      if (!(x0 <= x1) || !(y0 <= y1)) continue;
      int xa, xb, ya, yb;
      PixelRange(line->SX, line->FX, p0_.X, x0, x1, &xa, &xb);
      PixelRange(line->SY, line->FY, p0_.Y, y0, y1, &ya, &yb);
      for (int y = ya; y <= yb; ++y) {
        const double ey = line->SY + line->FY * (y - p0_.Y);
        if (ey < y0 || ey > y1) continue;
        for (int x = xa; x <= xb; ++x) {
          const double ex = line->SX + line->FX * (x - p0_.X);
          if (ex >= x0 && ex <= x1) {
            line->Inside[y * kRowWords + x / 64] |= std::uint64_t{1} << (x % 64);
          }
        }
      }
    }
    line->Touch.assign(kWindowWords, 0);
    line->Ends.assign(kPixels, 0);
    const auto radius = static_cast<float>(game::EndRadius);
    for (const auto& e : ends_) {
      int xa, xb, ya, yb;
      PixelRange(line->SX, line->FX, p0_.X, e.X - radius, e.X + radius, &xa, &xb);
      PixelRange(line->SY, line->FY, p0_.Y, e.Y - radius, e.Y + radius, &ya, &yb);
      for (int y = ya; y <= yb; ++y) {
        for (int x = xa; x <= xb; ++x) {
          const game::TVector at{float(line->SX + line->FX * (x - p0_.X)),
                                 float(line->SY + line->FY * (y - p0_.Y))};
          if (!game::InRadius(at, e, radius)) continue;
          std::uint8_t& k = line->Ends[y * kWindow + x];
          k = std::uint8_t(std::min(k + 1, 255));
          line->Touch[y * kRowWords + x / 64] |= std::uint64_t{1} << (x % 64);
        }
      }
    }
  }

  // The window's pointer coordinates q, widened by a pixel, for which s + f (q - p0) may lie in
  // [e0, e1]; the callers test each exactly.
  static void PixelRange(double s, double f, double p0, double e0, double e1, int* a, int* b) {
    *a = 0;
    *b = kWindow - 1;
    if (f == 0) {
      if (s < e0 || s > e1) *b = -1;
      return;
    }
    double q0 = p0 + (e0 - s) / f, q1 = p0 + (e1 - s) / f;
    if (q0 > q1) std::swap(q0, q1);
    *a = std::max(0, int(std::floor(std::clamp(q0, -2.0, double(kWindow) + 1))) - 1);
    *b = std::min(kWindow - 1, int(std::ceil(std::clamp(q1, -2.0, double(kWindow) + 1))) + 1);
  }

  game::GameState state_;
  bool fair_ = true;
  Point p0_;
  std::vector<Wall> walls_;
  std::vector<game::TVector> ends_;
  std::vector<LineOf> lines_;
};

// Sweeps the rows given of the positions reachable from `from` with the lines in `active`, each
// row starting from wanted(y); calls take(y, row) for each row with positions left. False when
// stopped.
template <class Wanted, class Take>
bool Sweep(const Board& board, Point from, std::uint32_t active, const std::vector<int>& rows,
           const Wanted& wanted, const Take& take, Limits* limits, Tally* tally) {
  std::uint64_t row[kRowWords];
  for (const int y : rows) {
    wanted(y, row);
    if (!AnyBits(row)) continue;
    for (std::uint32_t m = active; m != 0 && AnyBits(row); m &= m - 1) {
      if (!limits->Go(*tally)) return false;
      ++tally->Rows;
      board.NarrowRow(std::countr_zero(m), from, y, row, tally);
    }
    if (AnyBits(row)) take(y, row);
  }
  return true;
}

// The positions reached with some lines finished and some contacts counted.
struct Layer {
  std::uint32_t Mask = 0;
  int Got = 0;
  WindowBits Seen, Now, Next;
  WindowBits Touch;           // where some line still in play reaches an end
  WindowBits Possible;        // where no line in play ends inside a wall
  WindowBits Open;            // positions of Touch whose commit may reach a state not yet seen
  WindowBits Goal;            // where every line in play finishes with the contacts the level needs
  std::vector<int> GoalRows;  // the rows Goal has positions in
  std::vector<int> Rows;      // the rows with positions worth a sweep this depth
  std::vector<std::uint32_t> Parent;  // layer and position each was first reached from

  static std::int64_t Bytes() {
    return std::int64_t(5 * kWindowWords * sizeof(std::uint64_t) + kPixels * sizeof(std::uint32_t) +
                        sizeof(Layer));
  }
};

// The compilers' atomic builtins rather than std::atomic_ref, which the browser build's C++
// library does not have; every compiler the game is built with has them.
std::uint64_t Load(std::uint64_t& word) {
  return __atomic_load_n(&word, __ATOMIC_RELAXED);
}
// Sets the bits of `bits` in word; returns the ones that were not set before.
std::uint64_t Claim(std::uint64_t& word, std::uint64_t bits) {
  return ~__atomic_fetch_or(&word, bits, __ATOMIC_RELAXED) & bits;
}

class Search {
 public:
  Search(const Board& board, const ProveOptions& options, Limits* limits)
      : board_(board), options_(options), limits_(limits) {
    // Workers read layers while others are added: the list never moves.
    layers_.reserve(std::size_t{1} << (32 - kPixelBits));
  }

  Proof Run(const std::vector<Point>& known) {
    Proof proof;
    const int have = known.empty() ? -1 : int(known.size());
    proof.AtMost = have;
    proof.Commits = known;
    const int limit = have > 0 ? std::min(options_.MaxCommits, have - 1) : options_.MaxCommits;
    Layer* start = LayerFor(0, 0);
    if (!start) return Bounded(proof, 1);
    const Point p0 = board_.Start();
    const int p0i = p0.Y * kWindow + p0.X;
    start->Seen[p0i / 64] |= std::uint64_t{1} << (p0i % 64);
    start->Now[p0i / 64] |= std::uint64_t{1} << (p0i % 64);
    start->Parent[p0i] = kNoParent;
    // At depth d no solution has d commits or fewer.
    for (int d = 0;; ++d) {
      if (d >= limit) {
        if (have > 0 && limit == have - 1) return Proven(proof, have);
        return Bounded(proof, d + 1);
      }
      std::vector<std::uint32_t> frontier;
      for (std::size_t li = 0; li < layers_.size(); ++li) {
        const Layer& layer = *layers_[li];
        for (int w = 0; w < kWindowWords; ++w) {
          for (std::uint64_t b = layer.Now[w]; b != 0; b &= b - 1) {
            frontier.push_back(std::uint32_t(li) << kPixelBits |
                               std::uint32_t(w * 64 + std::countr_zero(b)));
          }
        }
      }
      if (!limits_->Hold(std::int64_t(frontier.capacity() * sizeof(std::uint32_t)))) {
        return Bounded(proof, d + 1);
      }
      if (frontier.empty()) {
        proof.What = Proof::Outcome::kNoSolution;
        proof.AtLeast = d + 1;
        proof.Why = "every reachable state was searched";
        return Finish(proof);
      }
      // A commit that completes the level, from any position of this depth.
      RunAll(frontier, [&](std::uint32_t code, Tally* t) { return GoalFrom(code, t); });
      if (goal_found_) return Proven(proof, d + 1, Path());
      if (!Settled()) return Bounded(proof, d + 1);
      if (d + 1 >= limit) {
        if (have > 0 && limit == have - 1) return Proven(proof, have);
        return Bounded(proof, d + 2);
      }
      for (std::size_t li = 0; li < layers_.size(); ++li) PrepareDepth(layers_[li].get());
      RunAll(frontier, [&](std::uint32_t code, Tally* t) { return Expand(code, t); });
      if (!Settled()) return Bounded(proof, d + 2);
      limits_->Hold(-std::int64_t(frontier.capacity() * sizeof(std::uint32_t)));
      for (auto& layer : layers_) {
        std::swap(layer->Now, layer->Next);
        std::fill(layer->Next.begin(), layer->Next.end(), 0);
      }
    }
  }

  ProveWork Work() const {
    ProveWork w;
    w.Expanded = expanded_;
    w.RowsSwept = limits_->Rows();
    w.SegmentTests = limits_->Tests();
    w.PeakBytes = limits_->Peak();
    w.Layers = int(layers_.size());
    return w;
  }

 private:
  bool Settled() const { return !limits_->Cancelled() && limits_->Within() && !stopped_; }

  Proof Finish(Proof proof) {
    proof.Work = Work();
    return proof;
  }
  Proof Proven(Proof proof, int n, std::vector<Point> path = {}) {
    if (!path.empty() || n == 0) proof.Commits = std::move(path);
    proof.What = Proof::Outcome::kProven;
    proof.AtLeast = n;
    proof.AtMost = n;
    return Finish(proof);
  }
  Proof Bounded(Proof proof, int at_least) {
    if (limits_->Cancelled()) {
      proof.What = Proof::Outcome::kCancelled;
      proof.Why = "cancelled";
    } else {
      proof.What = Proof::Outcome::kBounded;
      proof.AtLeast = at_least;
      proof.Why = at_least > options_.MaxCommits || limits_->Within()
                      ? "no proof within " + std::to_string(options_.MaxCommits) + " commits"
                      : "no proof within the limit of " + limits_->Which();
    }
    return Finish(proof);
  }

  template <class Job>
  void RunAll(const std::vector<std::uint32_t>& frontier, const Job& job) {
    std::atomic<std::size_t> next{0};
    auto worker = [&]() {
      Tally tally;
      for (;;) {
        const std::size_t i = next.fetch_add(1);
        if (i >= frontier.size() || goal_found_.load()) break;
        if (!job(frontier[i], &tally)) {
          stopped_ = true;
          limits_->Stop();
          break;
        }
        limits_->Add(&tally);
      }
      limits_->Add(&tally);
    };
    const int threads = std::clamp(options_.Threads, 1, 64);
    if (threads == 1 || frontier.size() < 64) {
      worker();
    } else {
      std::vector<std::thread> pool;
      for (int i = 0; i < threads; ++i) pool.emplace_back(worker);
      for (auto& t : pool) t.join();
    }
  }

  bool GoalFrom(std::uint32_t code, Tally* tally) {
    Layer& layer = *layers_[code >> kPixelBits];
    if (layer.GoalRows.empty()) return true;
    ++expanded_;
    const int pi = int(code & ((1u << kPixelBits) - 1));
    const Point from{pi % kWindow, pi / kWindow};
    const std::uint32_t active = board_.All() & ~layer.Mask;
    auto wanted = [&](int y, std::uint64_t* row) {
      std::copy_n(layer.Goal.data() + y * kRowWords, kRowWords, row);
    };
    auto take = [&](int y, const std::uint64_t* row) {
      std::lock_guard lock(goal_mutex_);
      if (goal_found_) return;
      int x = 0;
      for (int w = 0; w < kRowWords; ++w) {
        if (row[w]) {
          x = w * 64 + std::countr_zero(row[w]);
          break;
        }
      }
      goal_ = {x, y};
      goal_parent_ = code;
      goal_found_ = true;
    };
    return Sweep(board_, from, active, layer.GoalRows, wanted, take, limits_, tally);
  }

  bool Expand(std::uint32_t code, Tally* tally) {
    const std::uint32_t li = code >> kPixelBits;
    Layer& layer = *layers_[li];
    if (layer.Rows.empty()) return true;
    ++expanded_;
    const int pi = int(code & ((1u << kPixelBits) - 1));
    const Point from{pi % kWindow, pi / kWindow};
    const std::uint32_t active = board_.All() & ~layer.Mask;
    bool ok = true;
    auto wanted = [&](int y, std::uint64_t* row) {
      for (int w = 0; w < kRowWords; ++w) {
        const int wi = y * kRowWords + w;
        row[w] = (~Load(layer.Seen[wi]) & ~layer.Touch[wi] & layer.Possible[wi]) | layer.Open[wi];
      }
    };
    auto take = [&](int y, const std::uint64_t* row) {
      for (int w = 0; w < kRowWords; ++w) {
        const int wi = y * kRowWords + w;
        const std::uint64_t plain = row[w] & ~layer.Touch[wi];
        for (std::uint64_t fresh = plain ? Claim(layer.Seen[wi], plain) : 0; fresh != 0;
             fresh &= fresh - 1) {
          const int bit = std::countr_zero(fresh);
          layer.Parent[wi * 64 + bit] = code;  // 640 = 10 words: word * 64 + bit is the position
          Claim(layer.Next[wi], std::uint64_t{1} << bit);
        }
        for (std::uint64_t touch = row[w] & layer.Touch[wi]; touch != 0; touch &= touch - 1) {
          const int x = w * 64 + std::countr_zero(touch);
          const int p = y * kWindow + x;
          std::uint32_t mask;
          int got;
          if (!Target(layer, p, &mask, &got)) continue;
          Layer* to = LayerFor(mask, got);
          if (!to) {
            ok = false;
            continue;
          }
          const std::uint64_t bit = std::uint64_t{1} << (x % 64);
          if (Claim(to->Seen[wi], bit)) {
            to->Parent[p] = code;
            Claim(to->Next[wi], bit);
          }
        }
      }
    };
    const bool swept = Sweep(board_, from, active, layer.Rows, wanted, take, limits_, tally);
    return swept && ok;
  }

  // The lines finished and contacts counted after a commit at position p, which reaches an end;
  // false when the state is a dead end: every line still in play adds a contact when it
  // finishes, and the level needs exactly one contact per line. A commit that completes the level
  // is looked for before the expansion and counts as none here.
  bool Target(const Layer& layer, int p, std::uint32_t* mask, int* got) const {
    const std::uint32_t all = board_.All();
    std::uint32_t hit = 0;
    *got = layer.Got;
    for (std::uint32_t m = all & ~layer.Mask; m != 0; m &= m - 1) {
      const int l = std::countr_zero(m);
      const int k = board_.Line(l).Ends[p];
      if (k > 0) {
        hit |= 1u << l;
        *got += k;
      }
    }
    *mask = layer.Mask | hit;
    return *mask != all && *got + std::popcount(all & ~*mask) <= board_.Lines();
  }

  // The positions of the layer's Touch worth a sweep this depth (those leading to a state not
  // seen yet), and the rows with any position worth it. Seen only grows, so a row left out
  // stays out for the whole depth.
  void PrepareDepth(Layer* layer) {
    layer->Rows.clear();
    for (int w = 0; w < kWindowWords; ++w) {
      std::uint64_t open = 0;
      for (std::uint64_t b = layer->Touch[w]; b != 0; b &= b - 1) {
        const int bit = std::countr_zero(b), p = w * 64 + bit;
        std::uint32_t mask;
        int got;
        if (!Target(*layer, p, &mask, &got)) continue;
        const auto it = index_.find(std::uint64_t(mask) << 32 | std::uint32_t(got));
        if (it != index_.end() && layers_[it->second]->Seen[w] >> bit & 1) continue;
        open |= std::uint64_t{1} << bit;
      }
      layer->Open[w] = open;
    }
    for (int y = 0; y < kWindow; ++y) {
      std::uint64_t any = 0;
      for (int w = y * kRowWords; w < (y + 1) * kRowWords; ++w) {
        any |= (~layer->Seen[w] & ~layer->Touch[w] & layer->Possible[w]) | layer->Open[w];
      }
      if (any) layer->Rows.push_back(y);
    }
  }

  Layer* LayerFor(std::uint32_t mask, int got) {
    std::lock_guard lock(layer_mutex_);
    const std::uint64_t key = std::uint64_t(mask) << 32 | std::uint32_t(got);
    const auto it = index_.find(key);
    if (it != index_.end()) return layers_[it->second].get();
    if (layers_.size() >= (std::size_t{1} << (32 - kPixelBits))) return nullptr;
    if (!limits_->Hold(Layer::Bytes())) return nullptr;
    auto layer = std::make_unique<Layer>();
    layer->Mask = mask;
    layer->Got = got;
    layer->Seen.assign(kWindowWords, 0);
    layer->Now.assign(kWindowWords, 0);
    layer->Next.assign(kWindowWords, 0);
    layer->Touch.assign(kWindowWords, 0);
    layer->Possible.assign(kWindowWords, 0);
    layer->Open.assign(kWindowWords, 0);
    layer->Goal.assign(kWindowWords, 0);
    layer->Parent.assign(kPixels, kNoParent);
    const std::uint32_t active = board_.All() & ~mask;
    for (int w = 0; w < kWindowWords; ++w) {
      std::uint64_t any = 0, every = ~std::uint64_t{0}, inside = 0;
      for (std::uint32_t m = active; m != 0; m &= m - 1) {
        const LineOf& line = board_.Line(std::countr_zero(m));
        any |= line.Touch[w];
        every &= line.Touch[w];
        inside |= line.Inside[w];
      }
      layer->Possible[w] = ~inside;
      every &= ~inside;
      layer->Touch[w] = any & ~inside;
      for (std::uint64_t b = active ? every : 0; b != 0; b &= b - 1) {
        const int p = (w / kRowWords) * kWindow + (w % kRowWords) * 64 + std::countr_zero(b);
        int total = got;
        for (std::uint32_t m = active; m != 0; m &= m - 1) {
          total += board_.Line(std::countr_zero(m)).Ends[p];
        }
        if (total != board_.Lines()) continue;
        layer->Goal[w] |= b & -b;
        if (layer->GoalRows.empty() || layer->GoalRows.back() != w / kRowWords) {
          layer->GoalRows.push_back(w / kRowWords);
        }
      }
    }
    index_.emplace(key, layers_.size());
    layers_.push_back(std::move(layer));
    return layers_.back().get();
  }

  std::vector<Point> Path() const {
    std::vector<Point> path{goal_};
    for (std::uint32_t code = goal_parent_; code != kNoParent;) {
      const int p = int(code & ((1u << kPixelBits) - 1));
      const std::uint32_t parent = layers_[code >> kPixelBits]->Parent[p];
      if (parent == kNoParent) break;  // the level's start, where no commit was made
      path.push_back({p % kWindow, p / kWindow});
      code = parent;
    }
    std::reverse(path.begin(), path.end());
    return path;
  }

  const Board& board_;
  const ProveOptions& options_;
  Limits* limits_;
  std::vector<std::unique_ptr<Layer>> layers_;
  std::unordered_map<std::uint64_t, std::size_t> index_;
  std::mutex layer_mutex_, goal_mutex_;
  std::atomic<bool> goal_found_{false}, stopped_{false};
  std::atomic<std::int64_t> expanded_{0};
  Point goal_;
  std::uint32_t goal_parent_ = kNoParent;
};

// Whether the commits complete the level with the moves the search allows, step by step on the
// board; the rules are asked separately.
bool Completes(const Board& board, const std::vector<Point>& commits, Tally* tally) {
  Point at = board.Start();
  std::uint32_t mask = 0;
  int got = 0;
  for (const Point& q : commits) {
    if (q.X < 0 || q.X >= kWindow || q.Y < 0 || q.Y >= kWindow) return false;
    std::uint32_t hit = 0;
    for (int l = 0; l < board.Lines(); ++l) {
      if (mask >> l & 1) continue;
      if (board.Blocked(l, at, q.X, q.Y, tally)) return false;
      const int k = board.Line(l).Ends[q.Y * kWindow + q.X];
      if (k > 0) {
        hit |= 1u << l;
        got += k;
      }
    }
    mask |= hit;
    at = q;
  }
  return mask == board.All() && got == board.Lines();
}

bool Replays(const game::level::Level& level, const std::vector<Point>& commits) {
  const ReplayResult r = Replay(level, SolutionFrames(commits), false);
  return r.Completed && r.Commits == int(commits.size());
}

}  // namespace

Proof Prove(const game::level::Level& level, const ProveOptions& options) {
  Proof proof;
  Board board;
  const std::string why = board.Load(level, options.Fair);
  if (!why.empty()) {
    proof.Why = why;
    return proof;
  }
  if (board.Lines() == 0) {
    // Nothing to commit: the first click advances.
    proof.What = Proof::Outcome::kProven;
    proof.AtMost = 0;
    return proof;
  }
  Limits limits(options);
  Tally tally;
  std::vector<Point> known;
  if (!options.Known.empty() && Completes(board, options.Known, &tally) &&
      Replays(level, options.Known)) {
    known = options.Known;
  }
  limits.Add(&tally);
  Search search(board, options, &limits);
  proof = search.Run(known);
  if (proof.What == Proof::Outcome::kProven && !Replays(level, proof.Commits)) {
    proof.What = Proof::Outcome::kNotApplicable;
    proof.Why = "internal error: the rules disagree with the search";
  }
  return proof;
}

WindowBits ReachableFrom(const game::level::Level& level, Point from, std::uint32_t active,
                         bool fair) {
  Board board;
  if (!board.Load(level, fair).empty()) return {};
  ProveOptions options;
  Limits limits(options);
  Tally tally;
  WindowBits out(kWindowWords, 0);
  // As the search sees it: no move ends inside a wall.
  active &= board.All();
  auto wanted = [&](int y, std::uint64_t* row) {
    for (int w = 0; w < kRowWords; ++w) {
      row[w] = ~std::uint64_t{0};
      for (std::uint32_t m = active; m != 0; m &= m - 1) {
        row[w] &= ~board.Line(std::countr_zero(m)).Inside[y * kRowWords + w];
      }
    }
  };
  auto take = [&](int y, const std::uint64_t* row) {
    std::copy_n(row, kRowWords, out.data() + y * kRowWords);
  };
  std::vector<int> rows(kWindow);
  for (int y = 0; y < kWindow; ++y) rows[y] = y;
  Sweep(board, from, active, rows, wanted, take, &limits, &tally);
  return out;
}

}  // namespace game::solver
