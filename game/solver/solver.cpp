#include "game/solver/solver.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "game/files.h"
#include "game/model.h"
#include "game/rules.h"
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
  for (const auto& o : state.Obstacles) {
    if (o) b.Rects.push_back({*o->Position, *o->Size});
  }
  for (const auto& e : state.Ends) {
    if (e) b.Ends.push_back(*e->Position);
  }
  return b;
}

bool InWindow(int x, int y) {
  return x >= 0 && x < kWindow && y >= 0 && y < kWindow;
}

// Whether the game's obstacle test finds segment a-b inside the rectangle. The bounding-box
// check only skips calls that cannot hit: every sample lies within a pixel of the segment's box.
bool Crosses(const game::TVector& a, const game::TVector& b, const Rect& r);

bool Hits(const game::TVector& a, const game::TVector& b, const Rect& r, bool fair) {
  if (r.S.X <= 0 || r.S.Y <= 0) return false;
  const double minx = std::min(a.X, b.X) - 2, maxx = std::max(a.X, b.X) + 2;
  const double miny = std::min(a.Y, b.Y) - 2, maxy = std::max(a.Y, b.Y) + 2;
  if (maxx <= r.P.X || minx >= double(r.P.X) + r.S.X) return false;
  if (maxy <= r.P.Y || miny >= double(r.P.Y) + r.S.Y) return false;
  return game::LineHitsRect(a, b, r.P, r.S) == 1 || (fair && Crosses(a, b, r));
}

// Whether the segment passes through the rectangle's inner area (one pixel in from its border,
// where the game's whole-pixel samples count as inside). The game samples a segment once per
// unit of x, so a steep or vertical one can slip through a wall; a fair solution never does.
bool Crosses(const game::TVector& a, const game::TVector& b, const Rect& r) {
  const double x0 = r.P.X + 1.0, x1 = double(r.P.X) + r.S.X - 1.0;
  const double y0 = r.P.Y + 1.0, y1 = double(r.P.Y) + r.S.Y - 1.0;
  if (x1 < x0 || y1 < y0) return false;
  double t0 = 0, t1 = 1;
  const double dx = double(b.X) - a.X, dy = double(b.Y) - a.Y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.X - x0, x1 - a.X, a.Y - y0, y1 - a.Y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  return true;
}

// Pointer positions worth committing at: a waypoint grid, the positions that bring a free end
// onto an end (and between two such), and the positions that put a free end just off an
// obstacle's corner, where paths around obstacles bend. The start comes first, also when it lies
// outside the window.
std::vector<Point> CandidatePositions(const Board& board, int grid) {
  const auto radius = static_cast<float>(game::EndRadius);
  const Point p0 = board.P0;
  std::set<std::pair<int, int>> cand_set;
  auto add = [&](long x, long y) {
    if (InWindow(int(x), int(y)) && std::labs(x) < kWindow && std::labs(y) < kWindow) {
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
  for (int l = 0; l < static_cast<int>(board.Lines.size()); ++l) {
    const Line& ln = board.Lines[l];
    for (const auto& e : board.Ends) {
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
        }
        // A straight vertical move is tested at its free end only, so it can drop onto an end
        // through a wall: the end's column is worth stopping in.
        for (int gy : grid_values) add(x, gy);
      }
    }
    if (ln.FX != 0 && ln.FY != 0) {
      for (const auto& r : board.Rects) {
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
      const auto& t = targets[a];
      const auto& u = targets[b];
      if (t.LineIndex == u.LineIndex) continue;
      if (std::labs(t.X - u.X) > 2 * radius || std::labs(t.Y - u.Y) > 2 * radius) continue;
      for (int k = 1; k <= 3; ++k) add(t.X + (u.X - t.X) * k / 4, t.Y + (u.Y - t.Y) * k / 4);
    }
  }

  // Away from a commit point the segments from the origin are not those from a commit there, so
  // committing at the pointer's place again is a candidate of its own.
  std::vector<Point> cands;
  cands.push_back(p0);
  for (const auto& [x, y] : cand_set) {
    if (!(x == p0.X && y == p0.Y) || !board.AtCommitPoint) cands.push_back({x, y});
  }
  return cands;
}

// What each line does at each candidate position: the ends its free end touches there, and
// which moves between two positions an obstacle blocks.
class Moves {
 public:
  Moves(const Board& board, const std::vector<Point>& cands, int first_target, bool fair)
      : n_(static_cast<int>(cands.size())) {
    const auto radius = static_cast<float>(game::EndRadius);
    const int nlines = static_cast<int>(board.Lines.size());
    std::vector<std::vector<game::TVector>> pos(nlines, std::vector<game::TVector>(n_));
    contacts_.assign(nlines, std::vector<std::uint8_t>(n_));
    for (int l = 0; l < nlines; ++l) {
      const Line& ln = board.Lines[l];
      for (int c = 0; c < n_; ++c) {
        pos[l][c] =
            V(ln.SX + ln.FX * (cands[c].X - board.P0.X), ln.SY + ln.FY * (cands[c].Y - board.P0.Y));
        int k = 0;
        for (const auto& e : board.Ends) k += game::InRadius(pos[l][c], e, radius);
        contacts_[l][c] = static_cast<std::uint8_t>(std::min(k, 255));
      }
    }
    const std::size_t nn = static_cast<std::size_t>(n_) * n_;
    blocked_.assign(nlines, std::vector<std::uint64_t>((nn + 63) / 64));
    for (int l = 0; l < nlines; ++l) {
      for (int a = 0; a < n_; ++a) {
        for (int b = first_target; b < n_; ++b) {
          // From the origin, the active segment begins where it began.
          const game::TVector& from = a == 0 ? board.Origins[l] : pos[l][a];
          for (const auto& r : board.Rects) {
            if (Hits(from, pos[l][b], r, fair)) {
              const std::size_t bit = static_cast<std::size_t>(a) * n_ + b;
              blocked_[l][bit / 64] |= std::uint64_t{1} << (bit % 64);
              break;
            }
          }
        }
      }
    }
  }
  int Contacts(int l, int c) const { return contacts_[l][c]; }
  bool Blocked(int l, int a, int b) const {
    const std::size_t bit = static_cast<std::size_t>(a) * n_ + b;
    return (blocked_[l][bit / 64] >> (bit % 64)) & 1;
  }

 private:
  int n_;
  std::vector<std::vector<std::uint8_t>> contacts_;
  std::vector<std::vector<std::uint64_t>> blocked_;
};

struct SearchResult {
  std::optional<std::vector<int>> Commits;  // candidate index of each commit, in order
  std::int64_t States = 0;
  bool OverLimit = false;  // stopped at MaxStates
  bool Exhausted = false;  // every reachable state was searched
};

// Breadth first over (pointer at the last commit, finished lines, contacts): a free end's place
// follows from the pointer alone, since every active line has moved with it since the level
// began. The first goal found has the fewest commits.
SearchResult Search(const Moves& moves, int nlines, int n, int first_target, std::uint32_t finished,
                    int contacts, const SolveOptions& options) {
  SearchResult result;
  using Key = std::uint64_t;
  auto key = [](int c, std::uint32_t mask, int contacts_so_far) {
    return Key(c) | Key(mask) << 16 | Key(contacts_so_far) << 32;
  };
  const std::uint32_t full = nlines == 32 ? ~0u : (1u << nlines) - 1;
  std::unordered_map<Key, Key> parent;
  const Key start = key(0, finished, contacts);
  parent[start] = start;
  std::vector<Key> frontier{start};
  std::optional<Key> goal;
  for (int depth = 1; depth <= options.MaxCommits && !goal && !frontier.empty(); ++depth) {
    std::vector<Key> next;
    for (Key k : frontier) {
      const int a = int(k & 0xFFFF);
      const auto mask = std::uint32_t((k >> 16) & 0xFFFF);
      const int got = int(k >> 32);
      for (int b = first_target; b < n && !goal; ++b) {
        if (b == a) continue;
        bool stop = false;
        std::uint32_t new_mask = mask;
        int new_got = got;
        for (int l = 0; l < nlines && !stop; ++l) {
          if (mask >> l & 1) continue;
          if (moves.Blocked(l, a, b)) stop = true;
          if (moves.Contacts(l, b) > 0) {
            new_mask |= 1u << l;
            new_got += moves.Contacts(l, b);
          }
        }
        if (stop || new_got > nlines) continue;  // blocked, or too many contacts to advance
        if (new_mask == full && new_got != nlines) continue;
        const Key nk = key(b, new_mask, new_got);
        if (!parent.emplace(nk, k).second) continue;
        if (new_mask == full) {
          goal = nk;
          break;
        }
        next.push_back(nk);
      }
      if (goal) break;
      if (static_cast<std::int64_t>(parent.size()) > options.MaxStates) break;
    }
    result.States = static_cast<std::int64_t>(parent.size());
    if (!goal && result.States > options.MaxStates) {
      result.OverLimit = true;
      return result;
    }
    frontier = std::move(next);
  }
  result.States = static_cast<std::int64_t>(parent.size());
  if (!goal) {
    result.Exhausted = frontier.empty();
    return result;
  }
  std::vector<int> commits;
  for (Key k = *goal; k != start; k = parent[k]) commits.push_back(int(k & 0xFFFF));
  std::reverse(commits.begin(), commits.end());
  result.Commits = std::move(commits);
  return result;
}

}  // namespace

bool InstallLevel(game::GameState& state, const game::level::LevelData& level) {
  const std::vector<std::uint8_t> bytes = game::level::EncodeLevel(level);
  const auto records =
      game::CheckLevel(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                       "(solver input)");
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

ReplayResult Replay(const game::level::LevelData& level, const std::vector<Frame>& frames,
                    bool stop_before_advance) {
  game::GameState state;
  if (!InstallLevel(state, level)) {
    ReplayResult result;
    result.Problem = "the game refuses the level: its counts announce more records than it has";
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

Solution Solve(const game::level::LevelData& level, const SolveOptions& options) {
  game::GameState state;
  if (!InstallLevel(state, level)) {
    Solution sol;
    sol.Why = "the game refuses the level: its counts announce more records than it has";
    return sol;
  }
  return Solve(state, options);
}

Solution Solve(const game::GameState& state, const SolveOptions& options) {
  Solution sol;
  const int nlines = static_cast<int>(state.Lines.size());
  if (state.Finished != 0) {
    sol.Why = "the game is over: there is no level to solve";
    return sol;
  }
  if (nlines > 16) {
    sol.Why = "more than 16 lines";
    return sol;
  }
  const Board board = MakeBoard(state);
  const std::uint32_t full = nlines == 32 ? ~0u : (1u << nlines) - 1;
  if (board.Finished == full) {
    // Every line is finished: one click advances, unless too many ends were reached on the way.
    if (board.Contacts == nlines) {
      sol.Found = true;
    } else {
      sol.Why = "no solution: every line is finished, but " + std::to_string(board.Contacts) +
                " ends were reached for " + std::to_string(nlines) +
                " lines, so the level can no longer advance";
    }
    return sol;
  }
  const int grid = std::max(options.Grid, 4);
  const std::vector<Point> cands = CandidatePositions(board, grid);
  const int n = static_cast<int>(cands.size());
  sol.Candidates = n;
  if (n >= 65536) {
    sol.Why = "too many candidate positions; use a coarser grid";
    return sol;
  }
  // The pointer's own place is one to commit at only when it lies in the window, and only at a
  // commit point (elsewhere it has a candidate of its own).
  const int first_target = board.AtCommitPoint && InWindow(board.P0.X, board.P0.Y) ? 0 : 1;
  const Moves moves(board, cands, first_target, options.Fair);

  const SearchResult found =
      Search(moves, nlines, n, first_target, board.Finished, board.Contacts, options);
  sol.States = found.States;
  if (found.OverLimit) {
    sol.Why = "no solution within bounds: searched " + std::to_string(sol.States) +
              " states, more than the limit of " + std::to_string(options.MaxStates);
    return sol;
  }
  if (!found.Commits) {
    sol.Why = found.Exhausted
                  ? "no solution: every reachable position was searched"
                  : "no solution within " + std::to_string(options.MaxCommits) + " commits";
    sol.Why +=
        " (" + std::to_string(n) + " candidate positions, grid " + std::to_string(grid) + ")";
    return sol;
  }
  for (int c : *found.Commits) sol.Commits.push_back(cands[c]);

  // The search is only a model of the rules; the rules themselves have the last word.
  const ReplayResult check = Replay(state, SolutionFrames(sol.Commits), false);
  if (!check.Completed || check.Commits != static_cast<int>(sol.Commits.size())) {
    sol.Why = "internal error: the rules disagree with the search (" +
              (check.Problem.empty() ? std::string("level not completed") : check.Problem) + ")";
    return sol;
  }
  sol.Found = true;
  return sol;
}

std::string DescribeBounds(const SolveOptions& options) {
  return "grid " + std::to_string(std::max(options.Grid, 4)) + " px, up to " +
         std::to_string(options.MaxCommits) + " commits, " + std::to_string(options.MaxStates) +
         " states";
}

std::string SolutionScript(const Solution& solution) {
  return FormatScript(SolutionFrames(solution.Commits),
                      "par " + std::to_string(solution.Commits.size()) +
                          "\nmade by skerrilan-level solve; replay frame by frame");
}

std::vector<Point> OneCommitSolutions(const game::level::LevelData& level) {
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
