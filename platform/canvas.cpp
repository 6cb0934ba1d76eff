// Hand-written because SDL's renderer has no line width and no mask blending.
#include "platform/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/font.h"
#include "platform/image.h"
#include "platform/screen.h"

// Coordinates are window pixels as in OpenGL: pixel (i, j) is the unit square [i, i + 1) x
// [j, j + 1) with its centre at (i + 0.5, j + 0.5), and a float position is used as it is, with
// no offset. All arithmetic on positions is done in double and clamped to the buffer before it
// becomes an index, so any float (huge, infinite or NaN) is safe and costs at most one pass over
// the visible pixels.

namespace platform {
namespace {

constexpr double kAlphaThreshold = 127.5;  // one half of 255: mask blending keeps alpha >= 0.5

// A half-open range [begin, end) of pixel indices; empty when begin >= end.
struct Span {
  int begin = 0;
  int end = 0;
  bool Empty() const { return begin >= end; }
};

// The pixel indices one axis of the clip allows: [lo, hi).
struct Limits {
  int lo = 0;
  int hi = 0;
};

// The clip lies on the canvas, so its far edges are ints.
Limits Columns(const Rect& clip) {
  return {clip.x, static_cast<int>(clip.Right())};
}
Limits Rows(const Rect& clip) {
  return {clip.y, static_cast<int>(clip.Bottom())};
}

int ClampIndex(double v, Limits l) {
  if (!(v > l.lo)) return l.lo;  // NaN included
  if (v >= l.hi) return l.hi;
  return static_cast<int>(v);
}

// The pixels whose centres lie in [lo, hi), clipped: the fill rule of polygons, so two
// rectangles sharing an edge never both cover a pixel.
Span CentresIn(double lo, double hi, Limits l) {
  if (!(lo < hi)) return {};
  return {ClampIndex(std::ceil(lo - 0.5), l), ClampIndex(std::ceil(hi - 0.5), l)};
}

// The pixels whose centres a line passes on its major axis, from `from` to `to`: the first
// centre is included and the last excluded, whichever way the line runs.
Span CentresAlong(double from, double to, Limits l) {
  if (from < to) return CentresIn(from, to, l);
  if (to < from) {
    // centres c with to < c <= from
    return {ClampIndex(std::floor(to - 0.5) + 1, l), ClampIndex(std::floor(from - 0.5) + 1, l)};
  }
  return {};
}

// `count` pixels starting at the one that holds `low`, clipped.
Span RunFrom(double low, double count, Limits l) {
  const double first = std::floor(low);
  return {ClampIndex(first, l), ClampIndex(first + count, l)};
}

std::uint32_t Modulate(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t color) {
  // channel * colour / 255, rounded
  const std::uint32_t cr = color >> 16 & 0xFF, cg = color >> 8 & 0xFF, cb = color & 0xFF;
  return (r * cr + 127) / 255 << 16 | (g * cg + 127) / 255 << 8 | (b * cb + 127) / 255;
}

// The fill of a rectangle's first row. Out of line so that the fuzzers can leave it out of their
// coverage (tests/fuzz/coverage-ignore.txt): traced, every pixel of a wall the size of the
// canvas cost two thirds of a run of the level target.
[[gnu::noinline]] void FillRow(std::uint32_t* first, int n, std::uint32_t color) {
  std::fill_n(first, n, color);
}

}  // namespace

Canvas::Canvas() : pixels_(kWidth * kHeight, 0) {}

void Screen::PresentAll(const Canvas& canvas) {
  const Rect all = Canvas::FullCanvas();
  Present(canvas, {&all, 1});
}

void Canvas::SetClip(const Rect& clip) {
  clip_ = Intersect(clip, FullCanvas());
}

std::uint32_t Canvas::Rgb(int r, int g, int b) {
  return std::uint32_t(std::clamp(r, 0, 255)) << 16 | std::uint32_t(std::clamp(g, 0, 255)) << 8 |
         std::uint32_t(std::clamp(b, 0, 255));
}

void Canvas::SetColor(int r, int g, int b) {
  color_ = Rgb(r, g, b);
}

void Canvas::SetClearColor(int r, int g, int b) {
  clear_ = Rgb(r, g, b);
}

bool Canvas::StepsFromSecond(double x1, double y1, double x2, double y2) {
  return std::max(std::abs(x2), std::abs(y2)) < std::max(std::abs(x1), std::abs(y1));
}

void Canvas::SetLineWidth(float width) {
  line_width_ = width;
}

// OpenGL's wide lines without anti-aliasing: the one-pixel line samples the line at the centre of
// every pixel it passes on its major axis (first end included, last excluded); each sample is
// replicated into w pixels across the minor axis, the run starting at the pixel that holds the
// sample moved back by (w - 1) / 2. So a width-2 line at y = 20 covers rows 19 and 20, and a
// zero-length line covers nothing.
void Canvas::DrawLine(float x1f, float y1f, float x2f, float y2f, bool last_pixel) {
  const double x1 = x1f, y1 = y1f, x2 = x2f, y2 = y2f;
  const double dx = x2 - x1, dy = y2 - y1;
  if (std::isfinite(dx) && std::isfinite(dy)) {
    // NaN gives 1; the cap keeps an infinite width from turning the arithmetic into NaN.
    const double w = std::min(std::max(1.0, std::round(double(line_width_))), 1e300);
    const double back = (w - 1) / 2;
    std::uint32_t* const px = pixels_.data();
    const bool from_second = StepsFromSecond(x1, y1, x2, y2);
    const double bx = from_second ? x2 : x1, by = from_second ? y2 : y1;
    if (std::abs(dx) >= std::abs(dy)) {
      const Span cols = CentresAlong(x1, x2, Columns(clip_));
      const double slope = cols.Empty() ? 0 : dy / dx;
      for (int i = cols.begin; i < cols.end; ++i) {
        const double y = by + (i + 0.5 - bx) * slope;
        const Span rows = RunFrom(y - back, w, Rows(clip_));
        for (int j = rows.begin; j < rows.end; ++j) px[j * kWidth + i] = color_;
      }
    } else {
      const Span rows = CentresAlong(y1, y2, Rows(clip_));
      const double slope = dx / dy;
      for (int j = rows.begin; j < rows.end; ++j) {
        const double x = bx + (j + 0.5 - by) * slope;
        const Span cols = RunFrom(x - back, w, Columns(clip_));
        std::fill(px + j * kWidth + cols.begin, px + j * kWidth + cols.end, color_);
      }
    }
  }
  if (last_pixel) Plot(x2f, y2f);
}

// A one-pixel point: the pixel that holds (x, y).
void Canvas::Plot(float x, float y) {
  if (!(x >= clip_.x && x < clip_.Right() && y >= clip_.y && y < clip_.Bottom())) return;
  pixels_[static_cast<int>(y) * kWidth + static_cast<int>(x)] = color_;
}

void Canvas::DrawRect(float x, float y, float w, float h) {
  const double x0 = x, y0 = y, x1 = x0 + w, y1 = y0 + h;
  const Span cols = CentresIn(std::min(x0, x1), std::max(x0, x1), Columns(clip_));
  const Span rows = CentresIn(std::min(y0, y1), std::max(y0, y1), Rows(clip_));
  if (cols.Empty() || rows.Empty()) return;
  // One row filled, the others copied from it, as Cls does.
  std::uint32_t* const first = pixels_.data() + rows.begin * kWidth + cols.begin;
  const int n = cols.end - cols.begin;
  FillRow(first, n, color_);
  for (int j = rows.begin + 1; j < rows.end; ++j) {
    std::memcpy(pixels_.data() + j * kWidth + cols.begin, first, std::size_t(n) * sizeof(*first));
  }
}

// The image covers the pixels whose centres lie inside its rectangle. Where its corner falls on
// whole pixels, each window pixel takes one image pixel. Otherwise (a half-pixel handle) each
// window pixel samples the image bilinearly at its centre, with straight alpha, and samples past
// the border repeat the border pixel (clamp to edge), as OpenGL's linear filter does. The
// sampled alpha decides the mask: written when at least one half, else left out.
void Canvas::DrawImage(const Image& image, float x, float y) {
  const int iw = image.Width, ih = image.Height;
  if (iw <= 0 || ih <= 0 || image.Pixels.size() < std::size_t(iw) * std::size_t(ih)) return;
  const double left = double(x) - image.HandleX, top = double(y) - image.HandleY;
  const Span cols = CentresIn(left, left + iw, Columns(clip_));
  const Span rows = CentresIn(top, top + ih, Rows(clip_));
  if (cols.Empty() || rows.Empty()) return;
  const std::uint32_t* const src = image.Pixels.data();
  std::uint32_t* const dst = pixels_.data();

  // Window pixel i samples the image at i + 0.5 - left, between image pixels floor(i - left) and
  // the next one; the weight of the next one is the same for every pixel, in 1/256 steps.
  int u_first = static_cast<int>(std::floor(cols.begin - left));
  int v_first = static_cast<int>(std::floor(rows.begin - top));
  int fx = static_cast<int>(std::lround((cols.begin - left - u_first) * 256));
  int fy = static_cast<int>(std::lround((rows.begin - top - v_first) * 256));
  if (fx == 256) ++u_first, fx = 0;
  if (fy == 256) ++v_first, fy = 0;

  if (fx == 0 && fy == 0) {
    for (int j = rows.begin; j < rows.end; ++j) {
      const std::uint32_t* s = src + std::size_t(v_first + j - rows.begin) * iw + u_first;
      std::uint32_t* d = dst + j * kWidth;
      for (int i = cols.begin; i < cols.end; ++i, ++s) {
        const std::uint32_t p = *s;
        if ((p >> 24) >= 128) d[i] = Modulate(p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF, color_);
      }
    }
    return;
  }

  const int w00 = (256 - fx) * (256 - fy), w10 = fx * (256 - fy), w01 = (256 - fx) * fy,
            w11 = fx * fy;
  const int alpha_min = static_cast<int>(std::ceil(kAlphaThreshold * 65536));
  for (int j = rows.begin; j < rows.end; ++j) {
    const int v0 = v_first + (j - rows.begin);
    const std::uint32_t* r0 = src + std::size_t(std::clamp(v0, 0, ih - 1)) * iw;
    const std::uint32_t* r1 = src + std::size_t(std::clamp(v0 + 1, 0, ih - 1)) * iw;
    std::uint32_t* d = dst + j * kWidth;
    for (int i = cols.begin; i < cols.end; ++i) {
      const int u0 = u_first + (i - cols.begin);
      const int a = std::clamp(u0, 0, iw - 1), b = std::clamp(u0 + 1, 0, iw - 1);
      const std::uint32_t p00 = r0[a], p10 = r0[b], p01 = r1[a], p11 = r1[b];
      auto mix = [&](int shift) {
        return int(p00 >> shift & 0xFF) * w00 + int(p10 >> shift & 0xFF) * w10 +
               int(p01 >> shift & 0xFF) * w01 + int(p11 >> shift & 0xFF) * w11;
      };
      if (mix(24) < alpha_min) continue;
      const auto round = [](int sum) { return std::uint32_t(sum + 32768) >> 16; };
      d[i] = Modulate(round(mix(16)), round(mix(8)), round(mix(0)), color_);
    }
  }
}

// Glyphs are drawn like unfiltered images: the pixels whose centres lie in the glyph's 8 x 16
// box, each taking the glyph pixel under its centre.
void Canvas::DrawText(std::string_view text, float x, float y) {
  float pen = x;
  const double top = y;
  const Span rows = CentresIn(top, top + font::kGlyphHeight, Rows(clip_));
  for (const char c : text) {
    const font::GlyphRows* glyph = font::Glyph(static_cast<unsigned char>(c));
    if (!glyph) continue;
    const double left = pen;
    pen += font::kAdvance;
    const Span cols = CentresIn(left, left + font::kGlyphWidth, Columns(clip_));
    if (cols.Empty() || rows.Empty()) continue;
    for (int j = rows.begin; j < rows.end; ++j) {
      const int v = std::clamp(static_cast<int>(std::floor(j + 0.5 - top)), 0, 15);
      const std::uint8_t bits = (*glyph)[v];
      for (int i = cols.begin; i < cols.end; ++i) {
        const int u = std::clamp(static_cast<int>(std::floor(i + 0.5 - left)), 0, 7);
        if (bits & (0x80 >> u)) pixels_[j * kWidth + i] = color_;
      }
    }
  }
}

// The advances added one by one, the running sum truncated after each addition.
int Canvas::TextWidth(std::string_view text) const {
  std::int64_t width = 0;
  for (const char c : text) {
    if (!font::Glyph(static_cast<unsigned char>(c))) continue;
    width = static_cast<std::int64_t>(std::trunc(double(width) + font::kAdvance));
    if (width >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  }
  return static_cast<int>(width);
}

int Canvas::TextHeight(std::string_view) const {
  return font::kGlyphHeight;
}

void Canvas::Cls() {
  if (clip_.Empty()) return;
  // Every frame ends in a clear, the biggest single cost of a frame: fill one row, then copy it
  // with memcpy, which moves whole vectors where a plain fill loop may store one pixel at a time.
  std::uint32_t* const first = pixels_.data() + std::size_t(clip_.y) * kWidth + clip_.x;
  const std::size_t bytes = std::size_t(clip_.w) * sizeof(pixels_[0]);
  std::fill_n(first, clip_.w, clear_);
  for (int y = 1; y < clip_.h; ++y) std::memcpy(first + std::size_t(y) * kWidth, first, bytes);
}

void Canvas::CopyFrom(const Canvas& other) {
  if (clip_.Empty()) return;
  const std::size_t first = std::size_t(clip_.y) * kWidth + clip_.x;
  const std::size_t bytes = std::size_t(clip_.w) * sizeof(pixels_[0]);
  if (clip_.w == kWidth) {
    // Whole rows lie end to end: one copy.
    std::memcpy(pixels_.data() + first, other.pixels_.data() + first, bytes * clip_.h);
    return;
  }
  for (int y = 0; y < clip_.h; ++y) {
    const std::size_t at = first + std::size_t(y) * kWidth;
    std::memcpy(pixels_.data() + at, other.pixels_.data() + at, bytes);
  }
}

}  // namespace platform
