// The rules: steering the free ends, the obstacle and reach tests, commits and completion.

#include "game/rules.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "game/files.h"
#include "game/model.h"
#include "game/state.h"

namespace game {

namespace {

// The segment is sampled once per whole number i from 0 to n. Free ends are never clamped, so n
// can be astronomically large (up to about 2^129); walking the samples is out of the question.
// Both sample coordinates are monotone in i, so the samples inside the rectangle form one run
// whose edges a binary search finds exactly.
//
// i is indexed so that every sample a double can name is reached: below 2^53 the index is i
// itself, above it the index steps through consecutive doubles, all of which are whole numbers.
// Below 2^53 this is exactly one sample per unit of x; beyond, i + 1 is not a double, and a
// sample there would repeat its neighbour's.
constexpr double kExact = 9007199254740992.0;  // 2^53
constexpr std::uint64_t kExactIndex = std::uint64_t{1} << 53;

double SampleI(std::uint64_t k) {
  if (k <= kExactIndex) return static_cast<double>(k);
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(kExact) + (k - kExactIndex));
}

// Index of the whole number n (0 <= n <= DBL_MAX).
std::uint64_t IndexOf(double n) {
  if (n <= kExact) return static_cast<std::uint64_t>(n);
  return kExactIndex + (std::bit_cast<std::uint64_t>(n) - std::bit_cast<std::uint64_t>(kExact));
}

// First index in [lo, hi] where pred holds, or hi + 1; pred must go from false to true.
template <class Pred>
std::uint64_t FirstWhere(std::uint64_t lo, std::uint64_t hi, Pred pred) {
  std::uint64_t end = hi + 1;
  while (lo < end) {
    const std::uint64_t mid = lo + (end - lo) / 2;
    if (pred(mid)) {
      end = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

}  // namespace

std::int32_t LineHitsRect(const TVector& a, const TVector& b, const TVector& p, const TVector& s) {
  const double left = p.X, right = static_cast<double>(p.X) + s.X;
  const double top = p.Y, bottom = static_cast<double>(p.Y) + s.Y;
  // An empty rectangle (or one with a NaN in it) holds no sample.
  if (!(right > left) || !(bottom > top)) return 0;

  // Copies, as values: the test runs once per line and obstacle every frame.
  TVector l = a.X < b.X ? a : b;
  const TVector r = a.X < b.X ? b : a;
  if (l.X == r.X) l.X = static_cast<float>(static_cast<double>(l.X) + 0.1f);
  const double lx = l.X, ly = l.Y;
  // Every sample of an infinite left end is infinite, and the bounds are strict.
  if (!std::isfinite(lx) || !std::isfinite(ly)) return 0;
  const double slope = (static_cast<double>(r.Y) - ly) / (static_cast<double>(r.X) - lx);
  const double n = std::trunc(static_cast<double>(r.X) - lx);

  auto sx = [&](std::uint64_t k) { return std::trunc(lx + SampleI(k)); };
  auto sy = [&](std::uint64_t k) { return std::trunc(ly + SampleI(k) * slope); };
  auto inside = [&](std::uint64_t k) {
    const double x = sx(k), y = sy(k);
    return x > left && x < right && y > top && y < bottom;
  };

  // i = 0 on its own: with an infinite slope 0 * slope is NaN there, and monotony starts at 1.
  if (inside(0)) return 1;
  if (!(n >= 1)) return 0;
  const std::uint64_t last = IndexOf(std::isinf(n) ? DBL_MAX : n);

  const std::uint64_t x_first = FirstWhere(1, last, [&](std::uint64_t k) { return sx(k) > left; });
  const std::uint64_t x_end = FirstWhere(1, last, [&](std::uint64_t k) { return sx(k) >= right; });
  if (x_first >= x_end) return 0;
  const std::uint64_t x_last = x_end - 1;
  // Within the x run, the first sample past the rectangle's near y edge is the one nearest to
  // it; if that one is beyond the far edge, so are all the others.
  if (slope >= 0) {
    const std::uint64_t k =
        FirstWhere(x_first, x_last, [&](std::uint64_t i) { return sy(i) > top; });
    return k <= x_last && sy(k) < bottom ? 1 : 0;
  }
  const std::uint64_t k =
      FirstWhere(x_first, x_last, [&](std::uint64_t i) { return sy(i) < bottom; });
  return k <= x_last && sy(k) > top ? 1 : 0;
}

std::int32_t InRadius(const TVector& a, const TVector& c, float r) {
  const double dx = static_cast<double>(a.X) - c.X;
  const double dy = static_cast<double>(a.Y) - c.Y;
  const double d = std::sqrt(std::pow(dx, 2.0) + std::pow(dy, 2.0));
  return d <= r ? 1 : 0;
}

void TLine::Update(GameState& state, std::int32_t slot) {
  const auto index = static_cast<std::size_t>(slot);
  // Lines and Starts have one slot per start each, so the start is always there.
  const TStart* start = index < state.Starts.size() ? state.Starts[index].get() : nullptr;
  if (start && start->MSFactor) {
    const TVector& f = *start->MSFactor;
    EndPosition->X = static_cast<float>(EndPosition->X + static_cast<double>(f.X) * state.MouseDX);
    EndPosition->Y = static_cast<float>(EndPosition->Y + static_cast<double>(f.Y) * state.MouseDY);
  }
  err = 0;
  for (const auto& o : state.Obstacles) {
    if (o && LineHitsRect(*Position, *EndPosition, *o->Position, *o->Size) == 1) {
      err = 1;
      break;
    }
  }
}

void TLine::UpdateAll(GameState& state, GameContext& context) {
  auto& lines = state.Lines;
  std::int32_t blocked = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i]) continue;
    lines[i]->Update(state, static_cast<std::int32_t>(i));
    if (lines[i]->err == 1) blocked = 1;
  }

  std::int32_t commits = 0;
  if (state.MouseClicks == 1 && blocked == 0 && CommitFits(state)) {
    if (!state.DoneLines) state.DoneLines = std::make_shared<TList>();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::shared_ptr<TLine> line = lines[i];
      if (!line) continue;
      std::int32_t reached = 0;
      for (const auto& end : state.Ends) {
        if (end && InRadius(*line->EndPosition, *end->Position, static_cast<float>(EndRadius))) {
          reached = 1;
          // Saturates rather than overflows; past the number of lines the level cannot advance
          // either way.
          if (state.EndsReached < std::numeric_limits<std::int32_t>::max()) ++state.EndsReached;
          end->fin = 1;
        }
      }
      state.DoneLines->push_back(line);
      if (reached == 1) {
        lines[i].reset();
      } else {
        lines[i] = CreateLine(line->EndPosition, CopyVec(*line->EndPosition));
      }
      ++commits;
    }
  }

  if (static_cast<std::int64_t>(state.EndsReached) == static_cast<std::int64_t>(lines.size()) &&
      commits == 0 && state.MouseClicks == 1) {
    // Wraps like the 32-bit number it is, instead of overflowing.
    state.Level = static_cast<std::int32_t>(static_cast<std::uint32_t>(state.Level) + 1u);
    SaveProgress(state, context);
    LoadLevel(state, context, state.Level);
  }
}

bool CommitFits(const GameState& state) {
  std::size_t segments = state.DoneLines ? state.DoneLines->size() : 0;
  for (const auto& line : state.Lines) {
    if (line) ++segments;
  }
  return segments <= kMostCommitted;
}

void UpdateGame(GameState& state, GameContext& context) {
  if (state.Finished != 0) return;
  TInput::Update(state, context.InputSource);
  TLine::UpdateAll(state, context);
}

}  // namespace game
