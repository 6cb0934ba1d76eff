// The warnings about a level that loads but cannot be played as it looks.

#include "game/level/warnings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <utility>

#include "game/model.h"

namespace game::level {

namespace {

constexpr int kWindow = 640;

bool InWindow(std::int32_t x, std::int32_t y) {
  return x >= 0 && x < kWindow && y >= 0 && y < kWindow;
}

std::string At(std::int32_t x, std::int32_t y) {
  // Appended piece by piece: GCC 12 warns (-Wrestrict, wrongly) on "(" + std::to_string(x).
  std::string out = "(";
  out += std::to_string(x);
  out += ", ";
  out += std::to_string(y);
  out += ')';
  return out;
}

bool Inside(const Start& s, const Obstacle& o) {
  const std::int64_t x = s.X, y = s.Y;
  return x > o.X && x < std::int64_t{o.X} + o.W && y > o.Y && y < std::int64_t{o.Y} + o.H;
}

// Two ends one free end can reach together, the reach included.
constexpr double kReach = 2.0 * game::EndRadius;

// The length of an offset of whole numbers within reach: the squares are exact and the square
// root is the one IEEE rounding, so every build warns alike, without a libm call (hypot would tie
// the game, which links this for the daily level's generator, to a newer C library).
double Length(double dx, double dy) {
  return std::sqrt(dx * dx + dy * dy);
}

double Apart(const End& a, const End& b) {
  return Length(double(a.X) - b.X, double(a.Y) - b.Y);
}

// The ends by where they stand, to find the pairs within reach without comparing every pair: a
// level may hold ten thousand ends, all on one spot. Ends on one spot form a group; a group's
// neighbours are looked up row by row over the few rows the reach spans, so the work grows with
// the ends times those rows, and with the pairs worded.
class CloseEnds {
 public:
  explicit CloseEnds(const std::vector<End>& ends) {
    std::vector<std::uint32_t> order(ends.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      return std::tie(ends[a].Y, ends[a].X, a) < std::tie(ends[b].Y, ends[b].X, b);
    });
    group_of_.resize(ends.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
      const End& e = ends[order[k]];
      if (groups_.empty() || groups_.back().x != e.X || groups_.back().y != e.Y) {
        if (rows_.empty() || rows_.back().y != e.Y) rows_.push_back({e.Y, groups_.size(), 0});
        groups_.push_back({e.X, e.Y, k, 0, rows_.size() - 1});
        rows_.back().last = groups_.size();
      }
      ++groups_.back().count;
      group_of_[order[k]] = static_cast<std::uint32_t>(groups_.size() - 1);
    }
    members_ = std::move(order);
    before_.reserve(groups_.size() + 1);
    before_.push_back(0);
    for (const Group& g : groups_) before_.push_back(before_.back() + g.count);
    // The widest offset across within reach on each row the reach spans. The distance only
    // depends on the offsets, so the same test as a pair's gives the same pairs.
    for (int dy = -kRows; dy <= kRows; ++dy) {
      int w = -1;
      while (w < kRows && Length(double(w + 1), double(dy)) <= kReach) ++w;
      widths_[static_cast<std::size_t>(dy + kRows)] = w;
    }
  }

  // Every pair of ends within reach.
  std::int64_t Pairs() const {
    std::int64_t twice = 0;
    for (const Group& g : groups_) {
      const auto m = static_cast<std::int64_t>(g.count);
      std::int64_t near = 0;
      ForEachNear(g, [&](std::size_t lo, std::size_t hi) {
        near += static_cast<std::int64_t>(before_[hi] - before_[lo]);
      });
      // Its own ends are among those near it; each of them pairs with the group's others.
      twice += m * (near - m) + m * (m - 1);
    }
    return twice / 2;
  }

  // The ends after end i that are within its reach, in record order.
  std::vector<std::size_t> After(std::size_t i) const {
    std::vector<std::size_t> out;
    ForEachNear(groups_[group_of_[i]], [&](std::size_t lo, std::size_t hi) {
      for (std::size_t q = lo; q < hi; ++q) {
        const auto first = members_.begin() + static_cast<std::ptrdiff_t>(groups_[q].first);
        const auto last = first + static_cast<std::ptrdiff_t>(groups_[q].count);
        for (auto it = std::upper_bound(first, last, static_cast<std::uint32_t>(i)); it != last;
             ++it) {
          out.push_back(*it);
        }
      }
    });
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  // The rows and columns the reach spans each way.
  static constexpr int kRows = static_cast<int>(kReach);
  struct Group {
    std::int32_t x, y;
    std::size_t first;  // in members_
    std::size_t count;
    std::size_t row;  // in rows_
  };
  struct Row {
    std::int32_t y;
    std::size_t first, last;  // its groups, in groups_
  };

  // Calls visit(lo, hi) with each run of groups (in groups_) within reach of g, g's own included.
  template <class Visit>
  void ForEachNear(const Group& g, Visit&& visit) const {
    // The rows within reach are next to g's own in rows_.
    std::size_t first = g.row, last = g.row + 1;
    while (first > 0 && std::int64_t{g.y} - rows_[first - 1].y <= kRows) --first;
    while (last < rows_.size() && std::int64_t{rows_[last].y} - g.y <= kRows) ++last;
    for (std::size_t r = first; r < last; ++r) {
      const Row& row = rows_[r];
      const int w = widths_[static_cast<std::size_t>(row.y - g.y + kRows)];
      if (w < 0) continue;
      const auto begin = groups_.begin() + static_cast<std::ptrdiff_t>(row.first);
      const auto end = groups_.begin() + static_cast<std::ptrdiff_t>(row.last);
      const auto lo = std::partition_point(
          begin, end, [&](const Group& q) { return std::int64_t{q.x} < std::int64_t{g.x} - w; });
      const auto hi = std::partition_point(
          lo, end, [&](const Group& q) { return std::int64_t{q.x} <= std::int64_t{g.x} + w; });
      if (lo != hi) {
        visit(static_cast<std::size_t>(lo - groups_.begin()),
              static_cast<std::size_t>(hi - groups_.begin()));
      }
    }
  }

  std::vector<Row> rows_;
  std::vector<Group> groups_;            // by row, then column
  std::vector<std::uint32_t> members_;   // each group's ends in record order, group by group
  std::vector<std::uint32_t> group_of_;  // each end's group
  std::vector<std::size_t> before_;      // the ends in the groups before each
  std::array<int, 2 * kRows + 1> widths_{};
};

}  // namespace

std::vector<std::string> LevelWarnings(const Level& level) {
  std::vector<std::string> out;
  std::int64_t more = 0;
  // Every finding is counted, but only the first kMostWarnings are worded.
  auto say = [&](auto&& words) {
    if (out.size() < kMostWarnings) {
      out.push_back(words());
    } else {
      ++more;
    }
  };
  if (NeverFinished(level)) {
    say([] {
      return std::string(
          "the level has no end: its lines can never finish, so it can never be left");
    });
  }
  for (std::size_t i = 0; i < level.Starts.size(); ++i) {
    const auto& s = level.Starts[i];
    if (!InWindow(s.X, s.Y)) {
      say([&] {
        return "start " + std::to_string(i + 1) + " at " + At(s.X, s.Y) + " is outside the window";
      });
    }
    // Strictly inside, as the game tests a segment's samples: the line begins in the wall. The
    // starts times the obstacles are bounded by the level's line tests.
    for (std::size_t k = 0; k < level.Obstacles.size(); ++k) {
      if (!Inside(s, level.Obstacles[k])) continue;
      say([&] {
        return "start " + std::to_string(i + 1) + " at " + At(s.X, s.Y) + " is inside obstacle " +
               std::to_string(k + 1) + ": its line begins in a wall";
      });
    }
  }
  for (std::size_t i = 0; i < level.Ends.size(); ++i) {
    const auto& e = level.Ends[i];
    if (!InWindow(e.X, e.Y)) {
      say([&] {
        return "end " + std::to_string(i + 1) + " at " + At(e.X, e.Y) + " is outside the window";
      });
    }
  }
  // A free end within reach of two ends counts two contacts; once the contacts outnumber the
  // lines the level can never be left.
  const CloseEnds close(level.Ends);
  std::int64_t pairs = close.Pairs();
  for (std::size_t i = 0; i < level.Ends.size() && pairs > 0 && out.size() < kMostWarnings; ++i) {
    for (const std::size_t j : close.After(i)) {
      if (out.size() >= kMostWarnings) break;
      --pairs;
      const double d = Apart(level.Ends[i], level.Ends[j]);
      say([&] {
        return "ends " + std::to_string(i + 1) + " and " + std::to_string(j + 1) + " are " +
               std::to_string(static_cast<int>(std::lround(d))) +
               " px apart: one line can reach both, which can lock the level; keep them "
               "more than " +
               std::to_string(static_cast<int>(kReach)) + " px apart";
      });
    }
  }
  more += pairs;
  if (more > 0) out.push_back("and " + std::to_string(more) + " more like these");
  return out;
}

bool NeverFinished(const Level& level) {
  return !level.Starts.empty() && level.Ends.empty();
}

}  // namespace game::level
