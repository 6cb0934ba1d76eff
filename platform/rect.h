#pragma once

// Rectangles of pixels, with 64-bit edges.

#include <algorithm>
#include <climits>
#include <cstdint>

namespace platform {

// A pixel rectangle: columns x .. x + w - 1, rows y .. y + h - 1. No area when w or h is 0 or
// less. Any int corner and size is allowed, so the far edges are 64-bit: x + w can pass INT_MAX.
struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;

  bool Empty() const { return w <= 0 || h <= 0; }
  std::int64_t Right() const { return std::int64_t{x} + w; }
  std::int64_t Bottom() const { return std::int64_t{y} + h; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

namespace rect_detail {
// A span from x0 to x1 (x0 < x1) as an int start and size. One too wide for an int size starts
// no further left than -2^30 and is INT_MAX wide, so it still holds every pixel of a canvas.
inline void Span(std::int64_t x0, std::int64_t x1, int& at, int& size) {
  if (x1 - x0 > INT_MAX) {
    x0 = std::max<std::int64_t>(x0, -(std::int64_t{1} << 30));
    x1 = std::min<std::int64_t>(x1, x0 + INT_MAX);
  }
  at = int(x0);
  size = int(x1 - x0);
}
}  // namespace rect_detail

inline Rect Intersect(const Rect& a, const Rect& b) {
  if (a.Empty() || b.Empty()) return {};
  const std::int64_t x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const std::int64_t x1 = std::min(a.Right(), b.Right()), y1 = std::min(a.Bottom(), b.Bottom());
  if (x1 <= x0 || y1 <= y0) return {};
  return {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
}

// The smallest rectangle holding both; one without area adds nothing. See Span for one wider
// than an int.
inline Rect Bounding(const Rect& a, const Rect& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  Rect r;
  rect_detail::Span(std::min(a.x, b.x), std::max(a.Right(), b.Right()), r.x, r.w);
  rect_detail::Span(std::min(a.y, b.y), std::max(a.Bottom(), b.Bottom()), r.y, r.h);
  return r;
}

}  // namespace platform
