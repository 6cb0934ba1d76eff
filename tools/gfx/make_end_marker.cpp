// Draws the end marker: a target ring with a centre dot, white with black rims. The game tints
// it, so white parts come out dark grey or green and the black rims stay black; pixels outside
// the shape are fully transparent. The outer rim sits just beyond the 10 px reach.

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/common/png_write.h"

namespace {

constexpr int kSize = 24;
constexpr int kSub = 8;  // samples per pixel per axis

// 0 outside, 1 rim (black), 2 face (white).
int Zone(double r) {
  if (r > 11.5) return 0;
  if (r > 10.5) return 1;
  if (r > 7.5) return 2;
  if (r > 6.5) return 1;
  if (r > 3.5) return 0;
  if (r > 2.5) return 1;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]) == "--help") {
    std::fprintf(argc == 2 ? stdout : stderr, "usage: %s OUT.png\n", argv[0]);
    return argc == 2 ? 0 : 2;
  }
  std::vector<std::uint32_t> pixels(kSize * kSize);
  const double c = kSize / 2.0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      int covered = 0, face = 0;
      for (int sy = 0; sy < kSub; ++sy) {
        for (int sx = 0; sx < kSub; ++sx) {
          const double px = x + (sx + 0.5) / kSub - c, py = y + (sy + 0.5) / kSub - c;
          const int z = Zone(std::sqrt(px * px + py * py));
          covered += z != 0;
          face += z == 2;
        }
      }
      // The game draws a pixel whole or not at all, so alpha is either opaque or clear; the
      // grey level softens the rims instead.
      if (covered * 2 < kSub * kSub) continue;
      const auto v = static_cast<std::uint32_t>(std::lround(255.0 * face / covered));
      pixels[y * kSize + x] = 0xFF000000u | v << 16 | v << 8 | v;
    }
  }
  std::string error;
  if (!tools::WritePngRgba(argv[1], kSize, kSize, pixels, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}
