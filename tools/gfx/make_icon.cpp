// Draws the desktop icon: a level in miniature, drawn by the game's own canvas and averaged down
// from five samples a pixel each way, so its lines have soft edges at 128 x 128 (or the size
// asked, as the page's icons are). Two lines come from the left, one bends round a wall, both
// end on a finished (green) end marker.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/canvas.h"
#include "platform/image.h"
#include "tools/common/png_write.h"

namespace {

// The icon's own size, in which the tile is drawn, and the samples a pixel each way.
constexpr int kSize = 128;
constexpr int kSamples = 5;

platform::Image Disc(int radius, std::uint32_t argb) {
  platform::Image disc;
  disc.Width = disc.Height = 2 * radius + 1;
  disc.HandleX = disc.HandleY = radius + 0.5f;
  for (int y = -radius; y <= radius; ++y) {
    for (int x = -radius; x <= radius; ++x) {
      disc.Pixels.push_back(x * x + y * y <= radius * radius ? argb : 0);
    }
  }
  return disc;
}

// Inside the rounded square the icon stands on.
bool InTile(double x, double y) {
  constexpr double kRadius = 22, kLo = 4 + kRadius, kHi = kSize - 4 - kRadius;
  const double dx = std::max({kLo - x, 0.0, x - kHi}), dy = std::max({kLo - y, 0.0, y - kHi});
  return dx * dx + dy * dy <= kRadius * kRadius;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || std::string(argv[1]) == "--help") {
    std::fprintf(argc == 2 ? stdout : stderr, "usage: %s OUT.png [SIZE]\n", argv[0]);
    return argc == 2 ? 0 : 2;
  }
  int size = kSize;
  if (argc == 3) {
    char* end = nullptr;
    const long asked = std::strtol(argv[2], &end, 10);
    if (*argv[2] == '\0' || *end != '\0' || asked < 16 || asked > 1024) {
      std::fprintf(stderr, "%s: SIZE must be a number of pixels from 16 to 1024, not \"%s\"\n",
                   argv[0], argv[2]);
      return 2;
    }
    size = static_cast<int>(asked);
  }
  platform::Canvas canvas;
  canvas.SetClearColor(255, 255, 255);
  canvas.Cls();
  canvas.SetColor(64, 64, 64);
  canvas.DrawRect(300, 90, 60, 300);  // the wall
  canvas.SetLineWidth(26);
  canvas.DrawLine(110, 200, 250, 200, true);
  canvas.DrawLine(250, 200, 250, 470, true);
  canvas.DrawLine(250, 470, 510, 470, true);
  canvas.DrawLine(110, 440, 240, 540, true);
  canvas.DrawLine(240, 540, 510, 300, true);
  const platform::Image ring = Disc(62, 0xFF000000), face = Disc(48, 0xFFFFFFFF);
  const platform::Image hole = Disc(32, 0xFFFFFFFF), dot = Disc(18, 0xFFFFFFFF);
  for (const auto& [x, y] : {std::pair{510.0f, 470.0f}, std::pair{510.0f, 300.0f}}) {
    canvas.SetColor(0, 0, 0);
    canvas.DrawImage(ring, x, y);
    canvas.SetColor(0, 200, 0);
    canvas.DrawImage(face, x, y);
    canvas.SetColor(0, 0, 0);
    canvas.DrawImage(hole, x, y);
    canvas.SetColor(0, 200, 0);
    canvas.DrawImage(dot, x, y);
  }
  // A sample at (u, v) of the icon's pixels is the canvas's pixel there, times 640 / size.
  const double to_tile = double(kSize) / size, to_canvas = double(platform::Canvas::kWidth) / size;
  std::vector<std::uint32_t> pixels(std::size_t(size) * size, 0);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int r = 0, g = 0, b = 0, covered = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const double u = x + (sx + 0.5) / kSamples, v = y + (sy + 0.5) / kSamples;
          if (!InTile(u * to_tile, v * to_tile)) continue;
          const std::uint32_t p = canvas.Pixel(int(u * to_canvas), int(v * to_canvas));
          r += p >> 16 & 0xFF, g += p >> 8 & 0xFF, b += p & 0xFF, ++covered;
        }
      }
      if (covered == 0) continue;
      auto avg = [&](int sum) { return std::uint32_t((sum + covered / 2) / covered); };
      const std::uint32_t a = std::uint32_t(std::lround(255.0 * covered / (kSamples * kSamples)));
      pixels[std::size_t(y) * size + x] = a << 24 | avg(r) << 16 | avg(g) << 8 | avg(b);
    }
  }
  std::string error;
  if (!tools::WritePngRgba(argv[1], size, size, pixels, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}
