// The search for the fewest commits, on game states of its own, and the replay through the rules.

#include "game/solver/solver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <memory>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "game/files.h"
#include "game/model.h"
#include "game/rules.h"
#include "game/solver/obstacle_test.h"
#include "game/state.h"
#include "game/storage.h"

namespace game::solver {

namespace {

// One frame of the rules on a state of the solver's own, with this sample in place of the input.
void RunRules(game::Game& g, int dx, int dy, int clicks) {
  g.State.MouseDX = dx;
  g.State.MouseDY = dy;
  g.State.MouseClicks = clicks;
  g.State.PointerX += dx;
  g.State.PointerY += dy;
  game::TLine::UpdateAll(g.State, g.Context);
}

int ActiveLines(const game::GameState& state) {
  return static_cast<int>(std::count_if(state.Lines.begin(), state.Lines.end(),
                                        [](const auto& l) { return l != nullptr; }));
}

game::TVector V(double x, double y) {
  return {static_cast<float>(x), static_cast<float>(y)};
}

struct Line {
  double SX, SY, FX, FY;
};

struct Rect {
  game::TVector P, S;
};

// The level as the search sees it: where the pointer starts, each line's free end and factor
// (one per slot, finished ones too), the obstacles and the ends. Origins are where the active
// segments begin, which is where the free ends stand at a commit point.
struct Board {
  Point P0;
  std::vector<Line> Lines;
  std::vector<game::TVector> Origins;
  std::vector<Rect> Rects;
  std::vector<game::TVector> Ends;
  std::uint32_t Finished = 0;  // a bit per finished slot
  int Contacts = 0;            // ends reached so far
  bool AtCommitPoint = true;   // no free end has left its segment's first point
};

int ClampToInt(std::int64_t v) {
  return static_cast<int>(
      std::clamp<std::int64_t>(v, -(std::int64_t{1} << 30), std::int64_t{1} << 30));
}

void AddWallsAndEnds(const game::GameState& state, Board* b) {
  for (const auto& o : state.Obstacles) {
    if (o) b->Rects.push_back({*o->Position, *o->Size});
  }
  for (const auto& e : state.Ends) {
    if (e) b->Ends.push_back(*e->Position);
  }
}

Board MakeBoard(const game::GameState& state) {
  Board b;
  b.P0 = {ClampToInt(state.PointerX), ClampToInt(state.PointerY)};
  b.Contacts = state.EndsReached;
  for (std::size_t i = 0; i < state.Lines.size(); ++i) {
    const auto& line = state.Lines[i];
    const auto& start = state.Starts[i];
    const game::TVector f = start && start->MSFactor ? *start->MSFactor : game::TVector{};
    if (!line) {
      b.Finished |= 1u << i;
      b.Lines.push_back({0, 0, f.X, f.Y});
      b.Origins.push_back({});
      continue;
    }
    const game::TVector& end = *line->EndPosition;
    b.Lines.push_back({end.X, end.Y, f.X, f.Y});
    b.Origins.push_back(*line->Position);
    if (line->Position->X != end.X || line->Position->Y != end.Y) b.AtCommitPoint = false;
  }
  AddWallsAndEnds(state, &b);
  return b;
}

// Whether a commit has moved some line on from its start: a line finished, or a segment that
// begins elsewhere. Read from the lines, not from the committed segments, which a state planned
// from may leave out.
bool Committed(const game::GameState& state) {
  for (std::size_t i = 0; i < state.Lines.size(); ++i) {
    const auto& line = state.Lines[i];
    if (!line) return true;
    const auto& start = i < state.Starts.size() ? state.Starts[i] : nullptr;
    if (!start || !start->Position || !line->Position) continue;
    if (line->Position->X != start->Position->X || line->Position->Y != start->Position->Y) {
      return true;
    }
  }
  return false;
}

// The board as the level began, from its records: every line in play from its start, the pointer
// on the first start. A free end stays where its start and the pointer's motion since then put
// it, commits or not, so the positions worth committing at follow from this board all through
// the level, also for lines since finished, whose places still help the others around walls.
Board LevelStartBoard(const game::GameState& state) {
  Board b;
  for (std::size_t i = 0; i < state.Starts.size(); ++i) {
    const auto& start = state.Starts[i];
    const game::TVector s = start && start->Position ? *start->Position : game::TVector{};
    const game::TVector f = start && start->MSFactor ? *start->MSFactor : game::TVector{};
    if (i == 0) b.P0 = {ClampToInt(std::llround(s.X)), ClampToInt(std::llround(s.Y))};
    b.Lines.push_back({s.X, s.Y, f.X, f.Y});
    b.Origins.push_back(s);
  }
  AddWallsAndEnds(state, &b);
  return b;
}

bool InWindow(int x, int y) {
  return x >= 0 && x < kWindow && y >= 0 && y < kWindow;
}

// The most candidate positions a search keys (16 bits of its state).
constexpr std::size_t kMaxCandidates = 65536;

// What one solve may spend. Work and memory are counted, never timed, so a bound gives the same
// answer on every machine and in the page.
class Budget {
 public:
  enum class Bound { kNone, kStates, kTests, kMemory, kCancelled };

  explicit Budget(const SolveOptions& options) : options_(options) {}

  // Counts k segment tests (or steps of like cost) about to run; false, and nothing counted,
  // when they would pass the bound.
  bool Spend(std::int64_t k) {
    if (tests_ + k > options_.MaxSegmentTests) {
      Hit(Bound::kTests);
      return false;
    }
    tests_ += k;
    return !Cancelled() && Ok();
  }
  // Counts bytes the solve is about to keep; false, and nothing counted, when they would pass
  // the bound.
  bool Hold(std::int64_t bytes) {
    if (bytes_ + bytes > options_.MaxBytes) {
      Hit(Bound::kMemory);
      return false;
    }
    bytes_ += bytes;
    peak_ = std::max(peak_, bytes_);
    return !Cancelled() && Ok();
  }
  void Release(std::int64_t bytes) { bytes_ -= bytes; }
  // Whether k more segment tests stay within the bound.
  bool Fits(std::int64_t k) const { return tests_ + k <= options_.MaxSegmentTests; }
  void Hit(Bound b) {
    if (bound_ == Bound::kNone) bound_ = b;
  }
  bool Ok() const { return bound_ == Bound::kNone; }
  // Whether the caller asked the solve to stop; marks the budget so when it did. Read with the
  // counts, and once a state in the searches, whose rows of known positions cost no tests.
  bool Cancelled() {
    if (options_.Cancel && options_.Cancel->load(std::memory_order_relaxed)) Hit(Bound::kCancelled);
    return bound_ == Bound::kCancelled;
  }
  Bound Reached() const { return bound_; }
  std::int64_t Tests() const { return tests_; }
  std::int64_t Peak() const { return peak_; }
  // A new search on what is held: its own count of work, the memory carried over.
  void Restart() {
    tests_ = 0;
    bound_ = Bound::kNone;
    peak_ = bytes_;
  }

 private:
  const SolveOptions& options_;
  std::int64_t tests_ = 0, bytes_ = 0, peak_ = 0;
  Bound bound_ = Bound::kNone;
};

bool Crosses(const game::TVector& a, const game::TVector& b, const Rect& r);

// Whether the game's obstacle test finds segment a-b inside the rectangle (or, when fair, the
// segment crosses it).
bool Hits(const game::TVector& a, const game::TVector& b, const Rect& r, bool fair) {
  if (r.S.X <= 0 || r.S.Y <= 0) return false;
  return MoveHits(ObstacleTest(r.P, r.S), a, b, r.P, r.S, fair);
}

bool Crosses(const game::TVector& a, const game::TVector& b, const Rect& r) {
  return CrossesInside(a, b, r.P, r.S);
}

// Pointer positions worth committing at: a waypoint grid, the positions that bring a free end
// onto an end (and between two such), and the positions that put a free end just off an
// obstacle's corner, where paths around obstacles bend, all worked out on the board `from`: the
// board itself, or the level's start for a board in the middle of play. The board's pointer comes
// first, also when it lies outside the window; the level's first start is among the others. Stops
// early, with the budget marked, when the positions or the work to find them pass its bounds.
std::vector<Point> CandidatePositions(const Board& board, const Board& from, int grid,
                                      Budget* budget) {
  const auto radius = static_cast<float>(game::EndRadius);
  const Point p0 = from.P0;
  std::set<std::pair<int, int>> cand_set;
  auto add = [&](long x, long y) {
    if (InWindow(int(x), int(y)) && std::labs(x) < kWindow && std::labs(y) < kWindow &&
        cand_set.size() < kMaxCandidates) {
      cand_set.insert({int(x), int(y)});
    }
  };
  std::vector<int> grid_values;
  // Multiples of the spacing, so a finer grid holds every point of a coarser one.
  for (int g = 0; g < kWindow; g += grid) grid_values.push_back(g);
  for (int gx : grid_values) {
    for (int gy : grid_values) add(gx, gy);
  }
  // Pointer coordinate that puts line l's axis value at target t; none when the factor is 0.
  auto solve_axis = [&](double s, double f, double t, double p, std::vector<long>* out) {
    const double q = p + (t - s) / f;
    out->push_back(std::lround(std::floor(q)));
    out->push_back(std::lround(std::ceil(q)));
  };
  struct Target {
    int LineIndex;
    long X, Y;
  };
  std::vector<Target> targets;
  std::size_t held_targets = 0;  // capacity counted in the budget
  for (int l = 0; l < static_cast<int>(from.Lines.size()); ++l) {
    if (budget->Cancelled()) return {};
    const Line& ln = from.Lines[l];
    for (const auto& e : from.Ends) {
      // A level's ends are not counted, so their targets are: one step each, and their memory.
      if (!budget->Spend(1)) return {};
      std::vector<long> xs, ys;
      if (ln.FX != 0) {
        solve_axis(ln.SX, ln.FX, e.X, p0.X, &xs);
      } else if (std::fabs(e.X - ln.SX) <= radius) {
        xs.assign(grid_values.begin(), grid_values.end());
        xs.push_back(p0.X);
      }
      if (ln.FY != 0) {
        solve_axis(ln.SY, ln.FY, e.Y, p0.Y, &ys);
      } else if (std::fabs(e.Y - ln.SY) <= radius) {
        ys.assign(grid_values.begin(), grid_values.end());
        ys.push_back(p0.Y);
      }
      for (long x : xs) {
        for (long y : ys) {
          add(x, y);
          targets.push_back({l, x, y});
          if (targets.capacity() != held_targets) {
            const bool ok =
                budget->Hold(std::int64_t((targets.capacity() - held_targets) * sizeof(Target)));
            held_targets = targets.capacity();
            if (!ok) return {};
          }
        }
        // A straight vertical move is tested at its free end only, so it can drop onto an end
        // through a wall: the end's column is worth stopping in.
        for (int gy : grid_values) add(x, gy);
      }
    }
    if (ln.FX != 0 && ln.FY != 0) {
      for (const auto& r : from.Rects) {
        const double xs[2] = {r.P.X - 3.0, double(r.P.X) + r.S.X + 3.0};
        const double ys[2] = {r.P.Y - 3.0, double(r.P.Y) + r.S.Y + 3.0};
        for (double cx : xs) {
          for (double cy : ys) {
            add(std::lround(p0.X + (cx - ln.SX) / ln.FX), std::lround(p0.Y + (cy - ln.SY) / ln.FY));
          }
        }
      }
    }
  }
  // Several lines reaching their ends in one commit need a position within reach of each.
  for (std::size_t a = 0; a < targets.size(); ++a) {
    for (std::size_t b = a + 1; b < targets.size(); ++b) {
      if (!budget->Spend(1)) return {};
      const auto& t = targets[a];
      const auto& u = targets[b];
      if (t.LineIndex == u.LineIndex) continue;
      if (std::labs(t.X - u.X) > 2 * radius || std::labs(t.Y - u.Y) > 2 * radius) continue;
      for (int k = 1; k <= 3; ++k) add(t.X + (u.X - t.X) * k / 4, t.Y + (u.Y - t.Y) * k / 4);
    }
  }

  budget->Release(std::int64_t(held_targets * sizeof(Target)));
  // The level's start is one to commit at from its start, so it stays one later on.
  if (&from != &board) add(p0.X, p0.Y);
  // Away from a commit point the segments from the origin are not those from a commit there, so
  // committing at the pointer's place again is a candidate of its own.
  const Point here = board.P0;
  std::vector<Point> cands;
  cands.push_back(here);
  for (const auto& [x, y] : cand_set) {
    if (!(x == here.X && y == here.Y) || !board.AtCommitPoint) cands.push_back({x, y});
  }
  return cands;
}

struct Wall {
  Rect R;
  ObstacleTest Test;
  int Slot;  // its place in the memo, or -1
};

}  // namespace

// The answers from one point past one wall for one line: tested and blocked, then tested and
// crossed, a bit for every point with a place in the memo.
struct MoveMemo::Row {
  static constexpr int kPoints = 2048;
  static constexpr int kWords = kPoints / 64;
  // Word k of each part at [4 * k + part], so one move's answers share a cache line.
  std::array<std::uint64_t, 4 * kWords> Bits{};
};

// The answers by wall, line and the point a move starts from, a bit pair per point it goes to.
// Tied to one set of lines: a board with other lines starts it afresh.
class MoveMemo::Impl {
 public:
  // Points given a place, rows kept and walls not seen for a while: the memo's memory is bounded
  // by these counts (16 MB of rows at most); past them a test simply runs.
  static constexpr int kPoints = Row::kPoints, kWords = Row::kWords;
  static constexpr std::size_t kMostRows = 16384;
  static constexpr int kUnusedSolves = 2;

  // What the moves' walls and positions are in the memo.
  void Attach(const Board& board, const std::vector<Point>& cands, std::vector<Wall>* walls,
              std::vector<std::int32_t>* ids) {
    std::vector<double> lines{double(board.P0.X), double(board.P0.Y)};
    for (const Line& l : board.Lines) lines.insert(lines.end(), {l.SX, l.SY, l.FX, l.FY});
    if (lines != lines_) {
      *this = Impl();
      lines_ = std::move(lines);
    }
    ++solves_;
    ids->resize(cands.size());
    for (std::size_t c = 0; c < cands.size(); ++c) {
      const std::uint64_t key =
          std::uint64_t(std::uint32_t(cands[c].X)) << 32 | std::uint32_t(cands[c].Y);
      const auto it = point_ids_.find(key);
      if (it != point_ids_.end()) {
        (*ids)[c] = it->second;
      } else if (point_ids_.size() < std::size_t(kPoints)) {
        (*ids)[c] = std::int32_t(point_ids_.size());
        point_ids_.emplace(key, (*ids)[c]);
      } else {
        (*ids)[c] = -1;
      }
    }
    for (Wall& wall : *walls) {
      const std::array<float, 4> r{wall.R.P.X, wall.R.P.Y, wall.R.S.X, wall.R.S.Y};
      auto slot = std::find_if(slots_.begin(), slots_.end(),
                               [&](const Slot& s) { return s.Alive && s.R == r; });
      if (slot == slots_.end()) {
        slot = std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return !s.Alive; });
        if (slot == slots_.end()) slot = slots_.insert(slots_.end(), Slot{});
        slot->R = r;
        slot->Alive = true;
        slot->RowOf.assign(board.Lines.size() * kPoints, -1);
      }
      slot->LastSolve = solves_;
      wall.Slot = int(slot - slots_.begin());
    }
    // A wall tried and taken out again is not met again: its rows go to the walls to come.
    for (Slot& s : slots_) {
      if (s.Alive && solves_ - s.LastSolve > kUnusedSolves) {
        for (const std::int32_t i : s.RowOf) {
          if (i >= 0) free_.push_back(i);
        }
        s = Slot{};
      }
    }
  }

  // The answers for moves of line l from the point with place from_id past the wall, or none
  // when the rows are all taken.
  Row* RowFor(int slot, int l, int from_id) {
    if (slot < 0) return nullptr;
    std::int32_t& index = slots_[std::size_t(slot)].RowOf[std::size_t(l) * kPoints + from_id];
    if (index < 0) {
      if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
        rows_[std::size_t(index)].Bits.fill(0);
      } else if (rows_.size() < kMostRows) {
        index = std::int32_t(rows_.size());
        rows_.emplace_back();
      } else {
        return nullptr;
      }
    }
    return &rows_[std::size_t(index)];
  }

  // Keeps a test's answer for the point with place to_id.
  static void Keep(Row* row, int to_id, bool cross, bool blocks) {
    std::uint64_t* known = row->Bits.data() + std::size_t(to_id / 64) * 4 + (cross ? 2 : 0);
    const std::uint64_t bit = std::uint64_t{1} << (to_id % 64);
    known[0] |= bit;
    if (blocks) known[1] |= bit;
  }

 private:
  struct Slot {
    std::array<float, 4> R{};
    bool Alive = false;
    std::int64_t LastSolve = 0;
    std::vector<std::int32_t> RowOf;  // [line * kPoints + from], or -1
  };
  std::vector<double> lines_;
  std::int64_t solves_ = 0;
  std::unordered_map<std::uint64_t, std::int32_t> point_ids_;
  std::vector<Slot> slots_;
  std::deque<Row> rows_;
  std::vector<std::int32_t> free_;
};

MoveMemo::MoveMemo() : impl_(std::make_unique<Impl>()) {}
MoveMemo::~MoveMemo() = default;

namespace {

// What each line does at each candidate position: the ends its free end touches there, and
// which moves between two positions an obstacle blocks. The blocked moves are worked out only
// when the search asks for them, a row per line and position it expands from, one column per
// position it could still reach, so a search that visits few states costs few tests.
class Moves {
 public:
  Moves(const Board& board, const std::vector<Point>& cands, int first_target, Budget* budget,
        MoveMemo::Impl* memo)
      : n_(static_cast<int>(cands.size())),
        nlines_(static_cast<int>(board.Lines.size())),
        words_((n_ + 63) / 64),
        budget_(budget),
        memo_(memo) {
    const auto radius = static_cast<float>(game::EndRadius);
    const std::size_t cells = static_cast<std::size_t>(nlines_) * n_;
    if (!budget_->Hold(std::int64_t(cells * (sizeof(game::TVector) + 1 + sizeof(std::int32_t)) +
                                    std::size_t(n_) * sizeof(std::uint32_t) +
                                    std::size_t(words_) * 16 +
                                    board.Rects.size() * (sizeof(Wall) + sizeof(Wall*)) +
                                    std::size_t(nlines_) * words_ * sizeof(Box))) ||
        !budget_->Spend(std::int64_t(cells * board.Ends.size()))) {
      return;
    }
    pos_.resize(cells);
    origins_ = board.Origins;
    contacts_.assign(cells, 0);
    row_of_.assign(cells, -1);
    contact_lines_.assign(n_, 0);
    any_contact_.assign(words_, 0);
    columns_.assign(words_, 0);
    for (int l = 0; l < nlines_; ++l) {
      const Line& ln = board.Lines[l];
      for (int c = 0; c < n_; ++c) {
        if (c % 64 == 0 && budget_->Cancelled()) return;
        const game::TVector at =
            V(ln.SX + ln.FX * (cands[c].X - board.P0.X), ln.SY + ln.FY * (cands[c].Y - board.P0.Y));
        pos_[Cell(l, c)] = at;
        int k = 0;
        for (const auto& e : board.Ends) k += game::InRadius(at, e, radius);
        contacts_[Cell(l, c)] = static_cast<std::uint8_t>(std::min(k, 255));
        if (k > 0) {
          contact_lines_[c] |= 1u << l;
          any_contact_[c / 64] |= std::uint64_t{1} << (c % 64);
        }
      }
    }
    for (int c = first_target; c < n_; ++c) columns_[c / 64] |= std::uint64_t{1} << (c % 64);
    boxes_.resize(std::size_t(nlines_) * words_);
    for (int l = 0; l < nlines_; ++l) {
      for (int c = 0; c < n_; ++c) {
        const game::TVector& at = pos_[Cell(l, c)];
        Box& box = boxes_[std::size_t(l) * words_ + c / 64];
        if (c % 64 == 0) box = {at, at};
        box.Lo = {std::min(box.Lo.X, at.X), std::min(box.Lo.Y, at.Y)};
        box.Hi = {std::max(box.Hi.X, at.X), std::max(box.Hi.Y, at.Y)};
      }
    }
    for (const Rect& r : board.Rects) {
      // An empty rectangle blocks nothing.
      if (r.S.X > 0 && r.S.Y > 0) walls_.push_back({r, ObstacleTest(r.P, r.S), -1});
    }
    if (memo_) {
      memo_->Attach(board, cands, &walls_, &ids_);
      for (int c = 0; c < n_; ++c) {
        if (c % 64 == 0) run_of_.push_back(std::int32_t(runs_.size()));
        const std::int32_t id = ids_[std::size_t(c)];
        if (id < 0) continue;
        if (!runs_.empty() && std::int32_t(runs_.size()) > run_of_.back() &&
            runs_.back().Bit + runs_.back().Length == c % 64 &&
            runs_.back().Id + runs_.back().Length == id) {
          ++runs_.back().Length;
        } else {
          runs_.push_back({std::uint8_t(c % 64), 1, id});
        }
      }
      run_of_.push_back(std::int32_t(runs_.size()));
    }
  }

  int Words() const { return words_; }
  // Positions the search may commit at, 64 to a word.
  std::uint64_t Columns(int w) const { return columns_[w]; }
  // Positions where some free end touches an end.
  std::uint64_t AnyContact(int w) const { return any_contact_[w]; }
  // The lines whose free end touches an end at position c, one bit each.
  std::uint32_t ContactLines(int c) const { return contact_lines_[c]; }
  int Contacts(int l, int c) const { return contacts_[Cell(l, c)]; }

  // Of the positions in `want` (word w), those to which line l's move from position a is blocked.
  // Stops early, with the budget marked, at a bound.
  std::uint64_t Blocked(int l, int a, int w, std::uint64_t want, bool fair) {
    Row* row = RowFor(l, a, fair);
    if (!row) return 0;
    // From the search's first position, the active segment begins where it began.
    const game::TVector& from = a == 0 ? origins_[l] : pos_[Cell(l, a)];
    // Only the walls near the box around the start and this word's positions can be hit.
    if (!budget_->Spend(std::int64_t(walls_.size()))) return 0;
    const Box& box = boxes_[static_cast<std::size_t>(l) * words_ + w];
    const game::TVector lo{std::min(from.X, box.Lo.X), std::min(from.Y, box.Lo.Y)};
    const game::TVector hi{std::max(from.X, box.Hi.X), std::max(from.Y, box.Hi.Y)};
    // The memo answers for the moves it has seen past these walls; the work is counted all the
    // same. From the first position it answers only where the segment begins at that position.
    const bool from_start_moved =
        a == 0 && (origins_[l].X != pos_[Cell(l, 0)].X || origins_[l].Y != pos_[Cell(l, 0)].Y);
    const int from_id = !memo_ || from_start_moved ? -1 : ids_[std::size_t(a)];
    near_.clear();
    for (const Wall& wall : walls_) {
      if (wall.Test.BoxMayHit(lo, hi)) {
        near_.push_back({&wall, from_id < 0 ? nullptr : memo_->RowFor(wall.Slot, l, from_id)});
      }
    }
    const auto hits = [&](const Wall& wall, const game::TVector& to) {
      return wall.Test.Hits(from, to);
    };
    const auto crosses = [&](const Wall& wall, const game::TVector& to) {
      return wall.Test.BoxMayHit(from, to) && Crosses(from, to, wall.R);
    };
    if (!Test(l, w, want & ~row->Known[w], false, hits, &row->Hit[w], &row->Known[w])) return 0;
    if (!fair) return want & row->Hit[w];
    if (!Test(l, w, want & ~row->Hit[w] & ~row->CrossKnown[w], true, crosses, &row->Cross[w],
              &row->CrossKnown[w])) {
      return 0;
    }
    return want & (row->Hit[w] | row->Cross[w]);
  }

 private:
  struct Near {
    const Wall* Of;
    MoveMemo::Row* Memo;  // its answers from this move's start, or none
  };
  // Consecutive positions of a word whose places in the memo are consecutive too.
  struct Run {
    std::uint8_t Bit, Length;
    std::int32_t Id;
  };

  // The memo's bits for the positions of word w: which it holds, and which of those block, from
  // the exact part of a row or, with `cross`, the crossing part.
  void Gather(const MoveMemo::Row& memo, int w, bool cross, std::uint64_t* known,
              std::uint64_t* blocks) const {
    const std::uint64_t* bits = memo.Bits.data() + (cross ? 2 : 0);
    std::uint64_t k_out = 0, b_out = 0;
    for (std::int32_t r = run_of_[std::size_t(w)]; r < run_of_[std::size_t(w) + 1]; ++r) {
      const Run& run = runs_[std::size_t(r)];
      const std::size_t k = std::size_t(run.Id / 64) * 4;
      const int shift = run.Id % 64;
      std::uint64_t kv = bits[k] >> shift, bv = bits[k + 1] >> shift;
      if (shift != 0 && shift + run.Length > 64) {
        kv |= bits[k + 4] << (64 - shift);
        bv |= bits[k + 5] << (64 - shift);
      }
      const std::uint64_t mask =
          run.Length < 64 ? (std::uint64_t{1} << run.Length) - 1 : ~std::uint64_t{0};
      k_out |= (kv & mask) << run.Bit;
      b_out |= (bv & mask) << run.Bit;
    }
    *known = k_out;
    *blocks = b_out;
  }

  // Tests line l's moves to the positions in `todo` (word w) against the near walls, a move
  // stopping at the first wall that blocks it, and adds the blocked ones to *blocked. The work is
  // counted a move at a time, as the bound may fall between two of them; the memo answers what
  // it holds. False at a bound.
  template <class WallTest>
  bool Test(int l, int w, std::uint64_t todo, bool cross, const WallTest& test,
            std::uint64_t* blocked, std::uint64_t* known) {
    if (todo == 0) return true;
    const auto per_move = std::int64_t(near_.size());
    if (!budget_->Fits(std::popcount(todo) * per_move)) {
      // Not all of them fit: one move at a time up to the bound, as a solve without a memo.
      for (std::uint64_t t = todo; t != 0; t &= t - 1) {
        const int bit = std::countr_zero(t);
        const game::TVector& to = pos_[Cell(l, w * 64 + bit)];
        if (!budget_->Spend(per_move)) return false;
        for (const Near& near : near_) {
          if (test(*near.Of, to)) {
            *blocked |= std::uint64_t{1} << bit;
            break;
          }
        }
        *known |= std::uint64_t{1} << bit;
      }
      return true;
    }
    if (!budget_->Spend(std::popcount(todo) * per_move)) return false;
    std::uint64_t rest = todo, hit = 0;
    for (const Near& near : near_) {
      if (rest == 0) break;
      // A level of many walls spends far more than a stop may wait for in one go.
      if (budget_->Cancelled()) return false;
      std::uint64_t ask = rest;
      if (near.Memo) {
        std::uint64_t known = 0, blocks = 0;
        Gather(*near.Memo, w, cross, &known, &blocks);
        known &= rest;
        hit |= known & blocks;
        ask &= ~known;
      }
      for (; ask != 0; ask &= ask - 1) {
        const int bit = std::countr_zero(ask);
        const int c = w * 64 + bit;
        const bool blocks = test(*near.Of, pos_[Cell(l, c)]);
        if (blocks) hit |= std::uint64_t{1} << bit;
        if (near.Memo && ids_[std::size_t(c)] >= 0) {
          MoveMemo::Impl::Keep(near.Memo, ids_[std::size_t(c)], cross, blocks);
        }
      }
      rest &= ~hit;
    }
    *blocked |= hit;
    *known |= todo;
    return true;
  }
  // The box around line l's free ends at the positions of one word.
  struct Box {
    game::TVector Lo, Hi;
  };
  struct Row {
    std::vector<std::uint64_t> Known, Hit, CrossKnown, Cross;
  };

  std::size_t Cell(int l, int c) const { return static_cast<std::size_t>(l) * n_ + c; }

  Row* RowFor(int l, int a, bool fair) {
    std::int32_t& index = row_of_[Cell(l, a)];
    if (index < 0) {
      if (!budget_->Hold(std::int64_t(sizeof(Row) + 2 * words_ * sizeof(std::uint64_t)))) {
        return nullptr;
      }
      index = static_cast<std::int32_t>(rows_.size());
      rows_.push_back(
          {std::vector<std::uint64_t>(words_), std::vector<std::uint64_t>(words_), {}, {}});
    }
    Row& row = rows_[index];
    if (fair && row.Cross.empty()) {
      if (!budget_->Hold(std::int64_t(2 * words_ * sizeof(std::uint64_t)))) return nullptr;
      row.CrossKnown.assign(words_, 0);
      row.Cross.assign(words_, 0);
    }
    return &row;
  }

  int n_, nlines_, words_;
  Budget* budget_;
  std::vector<game::TVector> pos_;      // line l's free end at position c, [l * n + c]
  std::vector<game::TVector> origins_;  // where each active segment began
  std::vector<std::uint8_t> contacts_;  // ends it touches there
  std::vector<std::int32_t> row_of_;    // its row of blocked moves, or -1
  std::vector<std::uint32_t> contact_lines_;
  std::vector<std::uint64_t> any_contact_, columns_;
  std::vector<Wall> walls_;
  std::vector<Row> rows_;
  std::vector<Box> boxes_;  // [l * words + w]
  std::vector<Near> near_;  // the walls one call of Blocked tests
  MoveMemo::Impl* memo_;
  std::vector<std::int32_t> ids_;  // each position's place in the memo, or -1
  std::vector<Run> runs_;          // the runs of word w: [run_of_[w], run_of_[w + 1])
  std::vector<std::int32_t> run_of_;
};

// Where a commit can go from position a, with `mask` lines finished and `got` ends reached, among
// the positions of word w: each not reached before (seen_here for the same lines and contacts,
// reached(mask, got) the word of positions reached for others) and not blocked by an obstacle.
// out->Plain are the moves that finish no line; the others finish lines, to out->NewMask and
// out->NewGot. 0 at a bound, which the budget then says.
// A state of the search: the position of the last commit, the lines finished, the ends reached.
std::uint64_t StateKey(int c, std::uint32_t mask, int got) {
  return std::uint64_t(c) | std::uint64_t(mask) << 16 | std::uint64_t(got) << 32;
}

// A bit for each of the level's lines.
std::uint32_t AllLines(int nlines) {
  return nlines == 32 ? ~0u : (1u << nlines) - 1;
}

struct WordTargets {
  std::uint64_t Plain = 0;
  std::array<std::uint32_t, 64> NewMask{};
  std::array<int, 64> NewGot{};
};

template <class Reached>
std::uint64_t OpenMoves(Moves& moves, int nlines, int a, std::uint32_t mask, int got, int w,
                        std::uint64_t seen_here, const Reached& reached, bool fair, Budget* budget,
                        WordTargets* out) {
  const std::uint32_t full = AllLines(nlines);
  const std::uint32_t active = full & ~mask;
  std::uint64_t cols = moves.Columns(w);
  if (a / 64 == w) cols &= ~(std::uint64_t{1} << (a % 64));
  const std::uint64_t touch = cols & moves.AnyContact(w);
  std::uint64_t plain = cols & ~touch & ~seen_here;
  std::uint64_t special = 0;
  for (std::uint64_t t = touch; t != 0; t &= t - 1) {
    const int bit = std::countr_zero(t);
    const int b = w * 64 + bit;
    const std::uint32_t hit = moves.ContactLines(b) & active;
    if (hit == 0) {
      plain |= ~seen_here & (std::uint64_t{1} << bit);
      continue;
    }
    std::int64_t g = got;
    for (std::uint32_t m = hit; m != 0; m &= m - 1) g += moves.Contacts(std::countr_zero(m), b);
    const std::uint32_t nm = mask | hit;
    if (g > nlines) continue;  // too many contacts to advance
    if (nm == full && g != nlines) continue;
    if (reached(nm, int(g)) >> bit & 1) continue;
    out->NewMask[bit] = nm;
    out->NewGot[bit] = int(g);
    special |= std::uint64_t{1} << bit;
  }
  out->Plain = plain;
  const std::uint64_t want = plain | special;
  std::uint64_t blocked = 0;
  for (std::uint32_t m = active; m != 0 && (want & ~blocked) != 0; m &= m - 1) {
    blocked |= moves.Blocked(std::countr_zero(m), a, w, want & ~blocked, fair);
    if (!budget->Ok()) return 0;
  }
  return want & ~blocked;
}

struct SearchResult {
  std::optional<std::vector<int>> Commits;  // candidate index of each commit, in order
  std::int64_t States = 0;
  bool OverLimit = false;  // stopped at a bound
  bool Exhausted = false;  // every reachable state was searched
};

// Breadth first over (pointer at the last commit, finished lines, contacts): a free end's place
// follows from the pointer alone, since every active line has moved with it since the level
// began. The first goal found has the fewest commits. The states of one (finished lines,
// contacts) share a bit set of the positions seen, so a whole word of positions already reached
// costs one test; a move is tested against the obstacles only when it would reach a new state.
SearchResult Search(Moves& moves, int nlines, std::uint32_t finished, int contacts, bool fair,
                    const SolveOptions& options, Budget* budget) {
  SearchResult result;
  using Key = std::uint64_t;
  constexpr auto key = StateKey;
  struct State {
    Key K;
    std::int32_t Parent;
  };
  const std::uint32_t full = AllLines(nlines);
  const int words = moves.Words();

  std::unordered_map<std::uint64_t, std::int32_t> layer_of;  // (mask, contacts) -> layer
  auto layer_key = [](std::uint32_t mask, int got) {
    return std::uint64_t{mask} << 32 | std::uint32_t(got);
  };
  std::vector<std::vector<std::uint64_t>> layers;
  auto find_layer = [&](std::uint32_t mask, int got) -> std::uint64_t* {
    const auto it = layer_of.find(layer_key(mask, got));
    return it == layer_of.end() ? nullptr : layers[it->second].data();
  };
  auto layer = [&](std::uint32_t mask, int got) -> std::uint64_t* {
    if (std::uint64_t* found = find_layer(mask, got)) return found;
    if (!budget->Hold(std::int64_t(words * sizeof(std::uint64_t) + 64))) return nullptr;
    layer_of.emplace(layer_key(mask, got), std::int32_t(layers.size()));
    layers.emplace_back(words);
    return layers.back().data();
  };

  std::vector<State> states;
  std::size_t held_states = 0;  // capacity counted in the budget
  auto add = [&](Key k, std::int32_t parent) {
    states.push_back({k, parent});
    if (states.capacity() != held_states) {
      budget->Hold(std::int64_t((states.capacity() - held_states) * sizeof(State)));
      held_states = states.capacity();
    }
  };
  auto over = [&]() {
    result.States = static_cast<std::int64_t>(states.size());
    result.OverLimit = true;
    return result;
  };
  std::uint64_t* start_layer = layer(finished, contacts);
  if (!start_layer) return over();
  start_layer[0] |= 1;
  add(key(0, finished, contacts), -1);

  std::optional<std::size_t> goal;
  std::size_t begin = 0, end = 1;
  WordTargets targets;
  for (int depth = 1; depth <= options.MaxCommits && !goal && begin < end; ++depth) {
    for (std::size_t si = begin; si < end && !goal; ++si) {
      if (budget->Cancelled()) return over();
      const Key k = states[si].K;
      const int a = int(k & 0xFFFF);
      const auto mask = std::uint32_t((k >> 16) & 0xFFFF);
      const int got = int(k >> 32);
      std::uint64_t* seen = find_layer(mask, got);
      for (int w = 0; w < words && !goal; ++w) {
        auto reached = [&](std::uint32_t nm, int g) {
          const std::uint64_t* there = find_layer(nm, g);
          return there ? there[w] : 0;
        };
        const std::uint64_t open =
            OpenMoves(moves, nlines, a, mask, got, w, seen[w], reached, fair, budget, &targets);
        if (!budget->Ok()) return over();
        for (std::uint64_t f = open; f != 0; f &= f - 1) {
          const int bit = std::countr_zero(f);
          const int b = w * 64 + bit;
          if (targets.Plain >> bit & 1) {
            seen[w] |= std::uint64_t{1} << bit;
            add(key(b, mask, got), std::int32_t(si));
          } else {
            std::uint64_t* there = layer(targets.NewMask[bit], targets.NewGot[bit]);
            if (!there) return over();
            there[w] |= std::uint64_t{1} << bit;
            add(key(b, targets.NewMask[bit], targets.NewGot[bit]), std::int32_t(si));
            if (targets.NewMask[bit] == full) {
              goal = states.size() - 1;
              break;
            }
          }
        }
        if (!budget->Ok()) return over();
      }
      if (goal) break;
      if (static_cast<std::int64_t>(states.size()) > options.MaxStates) break;
    }
    result.States = static_cast<std::int64_t>(states.size());
    if (!goal && result.States > options.MaxStates) {
      budget->Hit(Budget::Bound::kStates);
      return over();
    }
    begin = end;
    end = states.size();
  }
  result.States = static_cast<std::int64_t>(states.size());
  if (!goal) {
    result.Exhausted = begin == end;
    return result;
  }
  std::vector<int> commits;
  for (std::int32_t i = std::int32_t(*goal); i > 0; i = states[i].Parent) {
    commits.push_back(int(states[i].K & 0xFFFF));
  }
  std::reverse(commits.begin(), commits.end());
  result.Commits = std::move(commits);
  return result;
}

struct CountResult {
  std::uint64_t Solutions = 0;  // commit sequences of par commits that complete the level
  std::int64_t States = 0;      // states first reached within par commits, the start included
  bool OverLimit = false;
};

constexpr std::uint64_t kManySolutions = std::uint64_t{1} << 62;

// Breadth first to depth par as Search, but every move into a state first reached one commit
// later is followed, not only the first, so each state carries how many shortest commit
// sequences lead to it. The goals' sum is the number of distinct shortest solutions.
CountResult CountShortest(Moves& moves, int nlines, std::uint32_t finished, int contacts, int par,
                          bool fair, const SolveOptions& options, Budget* budget) {
  CountResult result;
  using Key = std::uint64_t;
  constexpr auto key = StateKey;
  struct State {
    Key K;
    std::uint64_t Count;
  };
  const std::uint32_t full = AllLines(nlines);
  const int words = moves.Words();
  // Per (finished lines, contacts): the positions reached in earlier layers, and in the next.
  struct Layer {
    std::vector<std::uint64_t> Old, New;
  };
  std::unordered_map<std::uint64_t, std::int32_t> layer_of;
  std::deque<Layer> layers;  // stays in place as layers are added
  auto layer_key = [](std::uint32_t mask, int got) {
    return std::uint64_t{mask} << 32 | std::uint32_t(got);
  };
  auto find_layer = [&](std::uint32_t mask, int got) -> Layer* {
    const auto it = layer_of.find(layer_key(mask, got));
    return it == layer_of.end() ? nullptr : &layers[it->second];
  };
  auto layer = [&](std::uint32_t mask, int got) -> Layer* {
    if (Layer* found = find_layer(mask, got)) return found;
    if (!budget->Hold(std::int64_t(2 * words * sizeof(std::uint64_t) + 64))) return nullptr;
    layer_of.emplace(layer_key(mask, got), std::int32_t(layers.size()));
    layers.push_back({std::vector<std::uint64_t>(words), std::vector<std::uint64_t>(words)});
    return &layers.back();
  };
  auto over = [&]() {
    result.OverLimit = true;
    return result;
  };
  std::vector<State> current, next;
  std::unordered_map<Key, std::int32_t> next_index;
  constexpr std::int64_t kEntryBytes = sizeof(State) + 32;  // a state and its index entry
  Layer* start = layer(finished, contacts);
  if (!start || !budget->Hold(kEntryBytes)) return over();
  start->Old[0] |= 1;
  current.push_back({key(0, finished, contacts), 1});
  result.States = 1;
  WordTargets targets;
  for (int depth = 1; depth <= par; ++depth) {
    next.clear();
    next_index.clear();
    for (const State& s : current) {
      if (budget->Cancelled()) return over();
      const int a = int(s.K & 0xFFFF);
      const auto mask = std::uint32_t((s.K >> 16) & 0xFFFF);
      const int got = int(s.K >> 32);
      if (mask == full) continue;
      const Layer* here = find_layer(mask, got);
      for (int w = 0; w < words; ++w) {
        auto reached = [&](std::uint32_t nm, int g) {
          const Layer* there = find_layer(nm, g);
          return there ? there->Old[w] : 0;
        };
        const std::uint64_t open = OpenMoves(moves, nlines, a, mask, got, w, here->Old[w], reached,
                                             fair, budget, &targets);
        if (!budget->Ok()) return over();
        for (std::uint64_t f = open; f != 0; f &= f - 1) {
          const int bit = std::countr_zero(f);
          const int b = w * 64 + bit;
          const bool same = targets.Plain >> bit & 1;
          const std::uint32_t nm = same ? mask : targets.NewMask[bit];
          const int ng = same ? got : targets.NewGot[bit];
          Layer* there = layer(nm, ng);
          if (!there) return over();
          const Key k = key(b, nm, ng);
          if (there->New[w] >> bit & 1) {
            std::uint64_t& c = next[next_index[k]].Count;
            c = std::min(kManySolutions, c + s.Count);
            continue;
          }
          if (!budget->Hold(kEntryBytes)) return over();
          there->New[w] |= std::uint64_t{1} << bit;
          next_index.emplace(k, std::int32_t(next.size()));
          next.push_back({k, s.Count});
          if (result.States + std::int64_t(next.size()) > options.MaxStates) {
            budget->Hit(Budget::Bound::kStates);
            return over();
          }
        }
      }
    }
    for (Layer& l : layers) {
      for (int w = 0; w < words; ++w) {
        l.Old[w] |= l.New[w];
        l.New[w] = 0;
      }
    }
    result.States += std::int64_t(next.size());
    budget->Release(std::int64_t(current.size()) * kEntryBytes);
    std::swap(current, next);
  }
  for (const State& s : current) {
    if (((s.K >> 16) & 0xFFFF) == full) {
      result.Solutions = std::min(kManySolutions, result.Solutions + s.Count);
    }
  }
  return result;
}

constexpr const char* kCancelledWhy = "cancelled before the search ended";

std::string BoundWhy(Budget::Bound bound, const SolveOptions& options) {
  std::string limit;
  switch (bound) {
    case Budget::Bound::kStates:
      limit = std::to_string(options.MaxStates) + (options.MaxStates == 1 ? " state" : " states");
      break;
    case Budget::Bound::kTests:
      limit = std::to_string(options.MaxSegmentTests) +
              (options.MaxSegmentTests == 1 ? " segment test" : " segment tests");
      break;
    case Budget::Bound::kCancelled:
      return kCancelledWhy;
    case Budget::Bound::kMemory:
    case Budget::Bound::kNone:
      limit = options.MaxBytes % (1 << 20) == 0 ? std::to_string(options.MaxBytes >> 20) + " MB"
                                                : std::to_string(options.MaxBytes) + " bytes";
      break;
  }
  return "no proof within the limit of " + limit + ": the level may still be solvable";
}

constexpr const char* kRefused =
    "the game refuses the level: its counts announce more records than it has";

}  // namespace

// One state made ready to search: its board, its candidate positions and the moves between
// them, which the exact and the fair search share.
class Solver::Impl {
 public:
  Impl(const game::GameState& state, const SolveOptions& options, MoveMemo* memo)
      : state_(state), options_(options), budget_(options_), memo_(memo) {}
  Impl(const game::level::Level& level, const SolveOptions& options, MoveMemo* memo)
      : options_(options), budget_(options_), memo_(memo) {
    refused_ = !InstallLevel(state_, level);
  }

  Solution Run(bool fair) {
    Solution sol;
    if (refused_) {
      sol.Why = kRefused;
      return sol;
    }
    const int nlines = static_cast<int>(state_.Lines.size());
    if (state_.Finished != 0) {
      sol.Why = "the game is over: there is no level to solve";
      return sol;
    }
    if (nlines > 16) {
      sol.Why = "more than 16 lines";
      return sol;
    }
    if (prepared_) {
      budget_.Restart();
      // What the preparing left unmade stays so: the bound that stopped it stops this solve too.
      if (prepare_bound_ != Budget::Bound::kNone) budget_.Hit(prepare_bound_);
    } else {
      Prepare();
      prepare_bound_ = budget_.Reached();
    }
    const std::uint32_t full = nlines == 32 ? ~0u : (1u << nlines) - 1;
    if (board_.Finished == full) {
      // Every line is finished: one click advances, unless too many ends were reached on the way.
      if (board_.Contacts == nlines) {
        sol.Found = true;
      } else {
        sol.Why = "no solution: every line is finished, but " + std::to_string(board_.Contacts) +
                  " ends were reached for " + std::to_string(nlines) +
                  " lines, so the level can no longer advance";
      }
      return sol;
    }
    const int n = static_cast<int>(cands_.size());
    sol.Candidates = n;
    auto bounded = [&]() {
      sol.Bounded = true;
      sol.Cancelled = budget_.Reached() == Budget::Bound::kCancelled;
      sol.Why = BoundWhy(budget_.Reached(), options_);
      sol.SegmentTests = budget_.Tests();
      sol.PeakBytes = budget_.Peak();
      return sol;
    };
    if (!budget_.Ok()) return bounded();
    if (n >= static_cast<int>(kMaxCandidates)) {
      sol.Why = "too many candidate positions; use a coarser grid";
      return sol;
    }
    const SearchResult found =
        Search(*moves_, nlines, board_.Finished, board_.Contacts, fair, options_, &budget_);
    sol.States = found.States;
    sol.SegmentTests = budget_.Tests();
    sol.PeakBytes = budget_.Peak();
    if (found.OverLimit) return bounded();
    if (!found.Commits) {
      sol.Exhausted = found.Exhausted;
      sol.Why = found.Exhausted ? "no solution: every reachable position was searched"
                                : "no solution within " + std::to_string(options_.MaxCommits) +
                                      (options_.MaxCommits == 1 ? " commit" : " commits");
      sol.Why +=
          " (" + std::to_string(n) + " candidate positions, grid " + std::to_string(grid_) + ")";
      return sol;
    }
    for (int c : *found.Commits) sol.Commits.push_back(cands_[c]);

    // The search is only a model of the rules; the rules themselves have the last word.
    const ReplayResult check = Replay(state_, SolutionFrames(sol.Commits), false);
    if (!check.Completed || check.Commits != static_cast<int>(sol.Commits.size())) {
      sol.Why = "internal error: the rules disagree with the search (" +
                (check.Problem.empty() ? std::string("level not completed") : check.Problem) + ")";
      return sol;
    }
    sol.Found = true;
    return sol;
  }

  DifficultyFigure Rate(bool fair) {
    DifficultyFigure d;
    // The par of a solve already run on these moves is not searched again.
    if (!solved_[fair]) solved_[fair] = Run(fair);
    const Solution& sol = *solved_[fair];
    d.Bounded = sol.Bounded;
    d.Cancelled = sol.Cancelled;
    if (!sol.Found) {
      d.Why = sol.Why;
      return d;
    }
    d.Par = static_cast<int>(sol.Commits.size());
    CountResult count{1, 1, false};  // nothing left to commit: the one empty solution
    if (d.Par > 0) {
      budget_.Restart();
      count = CountShortest(*moves_, static_cast<int>(state_.Lines.size()), board_.Finished,
                            board_.Contacts, d.Par, fair, options_, &budget_);
    }
    if (count.OverLimit) {
      d.Bounded = true;
      d.Cancelled = budget_.Reached() == Budget::Bound::kCancelled;
      d.Why = BoundWhy(budget_.Reached(), options_);
      return d;
    }
    d.Found = true;
    d.Candidates = sol.Candidates;
    d.Solutions = count.Solutions;
    d.States = count.States;
    d.Figure = DifficultyOf(d.Par, d.Candidates, d.Solutions);
    return d;
  }

 private:
  void Prepare() {
    prepared_ = true;
    board_ = MakeBoard(state_);
    const int nlines = static_cast<int>(board_.Lines.size());
    if (board_.Finished == (nlines == 32 ? ~0u : (1u << nlines) - 1)) return;
    grid_ = std::max(options_.Grid, 4);
    // Once a commit is made, the lines still in play no longer tell every place a shortest
    // rest may commit at; the level's records still do, as they did at its start.
    if (Committed(state_)) {
      const Board level_start = LevelStartBoard(state_);
      cands_ = CandidatePositions(board_, level_start, grid_, &budget_);
    } else {
      cands_ = CandidatePositions(board_, board_, grid_, &budget_);
    }
    if (!budget_.Ok() || cands_.size() >= kMaxCandidates) return;
    budget_.Hold(std::int64_t(cands_.size() * sizeof(Point)));
    // The pointer's own place is one to commit at only when it lies in the window, and only at a
    // commit point (elsewhere it has a candidate of its own).
    const int first_target = board_.AtCommitPoint && InWindow(board_.P0.X, board_.P0.Y) ? 0 : 1;
    moves_.emplace(board_, cands_, first_target, &budget_, memo_ ? &memo_->Inner() : nullptr);
  }

  game::GameState state_;
  bool refused_ = false;
  const SolveOptions options_;
  Budget budget_;
  MoveMemo* memo_;
  bool prepared_ = false;
  Budget::Bound prepare_bound_ = Budget::Bound::kNone;
  Board board_;
  int grid_ = 0;
  std::vector<Point> cands_;
  std::optional<Moves> moves_;

 public:
  const std::vector<Point>& Positions() const { return cands_; }
  std::optional<Solution> solved_[2];  // the last solve of each kind, exact and fair
};

Solver::Solver(const game::GameState& state, const SolveOptions& options, MoveMemo* memo)
    : impl_(std::make_unique<Impl>(state, options, memo)) {}
Solver::Solver(const game::level::Level& level, const SolveOptions& options, MoveMemo* memo)
    : impl_(std::make_unique<Impl>(level, options, memo)) {}
Solver::~Solver() = default;
Solution Solver::Solve(bool fair) {
  impl_->solved_[fair] = impl_->Run(fair);
  return *impl_->solved_[fair];
}
DifficultyFigure Solver::Difficulty(bool fair) {
  return impl_->Rate(fair);
}
const std::vector<Point>& Solver::Positions() const {
  return impl_->Positions();
}

DifficultyFigure Difficulty(const game::level::Level& level, const SolveOptions& options) {
  return Solver(level, options).Difficulty(options.Fair);
}

double DifficultyOf(int par, int candidates, std::uint64_t solutions) {
  if (par <= 0 || candidates <= 0 || solutions == 0) return 0;
  const double digits = par * std::log10(double(candidates)) - std::log10(double(solutions));
  return std::max(0.0, std::round(digits * 10) / 10);
}

std::string FormatDifficulty(double figure) {
  const long tenths = std::lround(figure * 10);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}
bool InstallLevel(game::GameState& state, const game::level::Level& level) {
  const std::string bytes = game::level::EncodeLevel(level);
  const auto records = game::CheckLevel(bytes, "(solver input)");
  if (!records) return false;
  game::InstallLevel(state, *records, nullptr);  // no pointer to place
  state.Level = 1;
  state.Finished = 0;
  return true;
}

ReplayResult Replay(const game::GameState& from, const std::vector<Frame>& frames,
                    bool stop_before_advance) {
  ReplayResult result;
  // Completing the level saves progress and looks for the next level in a storage of the
  // replay's own, and no input is sampled or moved.
  game::MemoryStorage storage;
  game::Game g;
  g.Context.StorageSource = &storage;
  g.State = from;
  std::int64_t px = from.PointerX, py = from.PointerY;
  auto where = [](const Frame& f, std::size_t i) {
    return f.Line > 0 ? "line " + std::to_string(f.Line) : "frame " + std::to_string(i + 1);
  };
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const Frame& f = frames[i];
    if (g.State.Finished != 0) {
      if (result.Problem.empty()) result.Problem = where(f, i) + ": input after the level ended";
      break;
    }
    if (f.What == Frame::Kind::kMove) {
      RunRules(g, static_cast<int>(f.X - px), static_cast<int>(f.Y - py), 0);
      px = f.X;
      py = f.Y;
    } else {
      if (stop_before_advance && ActiveLines(g.State) == 0) break;
      const std::size_t before = g.State.DoneLines ? g.State.DoneLines->size() : 0;
      const bool any_active = ActiveLines(g.State) > 0;
      RunRules(g, 0, 0, 1);
      if (g.State.Finished != 0 || g.State.Level != from.Level) {
        result.Completed = true;
      } else if (g.State.DoneLines && g.State.DoneLines->size() > before) {
        ++result.Commits;
      } else if (result.Problem.empty()) {
        result.Problem = where(f, i) + (any_active ? ": click ignored, a segment is blocked"
                                                   : ": click did not advance, the level is "
                                                     "not complete");
      }
    }
    ++result.FramesRun;
  }
  result.State = std::move(g.State);
  return result;
}

ReplayResult Replay(const game::level::Level& level, const std::vector<Frame>& frames,
                    bool stop_before_advance) {
  game::GameState state;
  if (!InstallLevel(state, level)) {
    ReplayResult result;
    result.Problem = kRefused;
    return result;
  }
  return Replay(state, frames, stop_before_advance);
}

std::vector<Frame> SolutionFrames(const std::vector<Point>& commits) {
  std::vector<Frame> frames;
  for (const auto& p : commits) {
    frames.push_back({Frame::Kind::kMove, p.X, p.Y, 0});
    frames.push_back({Frame::Kind::kClick, 0, 0, 0});
  }
  frames.push_back({Frame::Kind::kClick, 0, 0, 0});
  return frames;
}

Solution Solve(const game::level::Level& level, const SolveOptions& options) {
  return Solver(level, options).Solve(options.Fair);
}

Solution Solve(const game::GameState& state, const SolveOptions& options) {
  return Solver(state, options).Solve(options.Fair);
}

namespace {

BothPars BothOn(Solver& solver) {
  BothPars pars;
  pars.Exact = solver.Solve(false);
  pars.Fair = solver.Solve(true);
  return pars;
}

}  // namespace

BothPars SolveBoth(const game::GameState& state, const SolveOptions& options) {
  Solver solver(state, options);
  return BothOn(solver);
}

BothPars SolveBoth(const game::level::Level& level, const SolveOptions& options) {
  Solver solver(level, options);
  return BothOn(solver);
}

std::string DescribeBounds(const SolveOptions& options) {
  return "grid " + std::to_string(std::max(options.Grid, 4)) + " px, up to " +
         std::to_string(options.MaxCommits) + " commits, " + std::to_string(options.MaxStates) +
         " states, " + std::to_string(options.MaxSegmentTests) + " segment tests, " +
         (options.MaxBytes % (1 << 20) == 0 ? std::to_string(options.MaxBytes >> 20) + " MB"
                                            : std::to_string(options.MaxBytes) + " bytes");
}

std::string SolutionScript(const Solution& solution) {
  return FormatScript(SolutionFrames(solution.Commits),
                      "par " + std::to_string(solution.Commits.size()) +
                          "\nmade by skerrilan-level solve; replay frame by frame");
}

std::vector<Point> OneCommitSolutions(const game::level::Level& level) {
  std::vector<Point> out;
  const int nlines = static_cast<int>(level.Starts.size());
  if (nlines == 0) return out;
  const auto radius = static_cast<float>(game::EndRadius);
  const auto& s0 = level.Starts[0];
  game::GameState state;
  if (!InstallLevel(state, level)) return out;
  const Board board = MakeBoard(state);
  std::vector<game::TVector> at(nlines);
  for (int y = 0; y < kWindow; ++y) {
    for (int x = 0; x < kWindow; ++x) {
      int got = 0;
      bool all = true;
      for (int l = 0; l < nlines && all; ++l) {
        const auto& s = level.Starts[l];
        at[l] = V(s.X + double(s.FX) * (x - s0.X), s.Y + double(s.FY) * (y - s0.Y));
        int k = 0;
        for (const auto& e : board.Ends) k += game::InRadius(at[l], e, radius);
        all = k > 0;
        got += k;
      }
      if (!all || got != nlines) continue;
      bool blocked = false;
      for (int l = 0; l < nlines && !blocked; ++l) {
        const auto start = V(level.Starts[l].X, level.Starts[l].Y);
        for (const auto& r : board.Rects) {
          if (Hits(start, at[l], r, false)) {
            blocked = true;
            break;
          }
        }
      }
      if (!blocked) out.push_back({x, y});
    }
  }
  return out;
}

}  // namespace game::solver
