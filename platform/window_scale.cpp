// The desktop windows' scale rule: automatic, and an asked scale cut to what the screen holds.
#include "platform/window_scale.h"

#include <algorithm>
#include <cstdint>

namespace platform {

int AutoScale(int size, int screen_height, int dpi) {
  int fits = 1;
  while (fits < kMaxScale &&
         std::int64_t{size} * (fits + 1) * 5 <= std::int64_t{screen_height} * 4) {
    ++fits;
  }
  if (dpi <= 0) return fits;
  const int by_dpi = std::max(1, (dpi + 48) / 96);
  return std::min(by_dpi, fits);
}

int FittingScale(int asked, int size, int screen_width, int screen_height) {
  int scale = std::clamp(asked, 1, kMaxScale);
  if (screen_width <= 0 || screen_height <= 0) return scale;
  const std::int64_t room = std::min(screen_width, screen_height);
  while (scale > 1 && std::int64_t{size} * scale > room) --scale;
  return scale;
}

}  // namespace platform
