#pragma once

// The pointer the page draws where the game's pointer is, while the real one is captured.

#include <algorithm>
#include <cstdint>

namespace platform {

// Where a relative move takes a virtual pointer on one axis of a picture `size` pixels long: it
// stops at the picture's edge as a real pointer stops at the screen's, and a pointer that a warp
// put beyond the edge never moves further out.
inline std::int64_t VirtualPointerMove(std::int64_t from, std::int64_t by, int size) {
  const std::int64_t to = from + by, last = size - 1;
  if (by > 0 && to > last) return std::max(from, last);
  if (by < 0 && to < 0) return std::min<std::int64_t>(from, 0);
  return to;
}

}  // namespace platform
