#include "app/scene.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <span>

#include "game/model.h"
#include "platform/canvas.h"
#include "platform/font.h"
#include "platform/image.h"
#include "platform/screen.h"

namespace app {

namespace {

using platform::Canvas;
using platform::Rect;

constexpr const char* kClosingWord = "fertig";
constexpr std::uint32_t kDarkGrey = 0x404040;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kRed = 0xFF0000;

// Colour is carried over deliberately: the closing word takes whatever was set last.
void DarkGrey(Canvas& c) {
  c.SetColor(64, 64, 64);
}

float WordX(const Canvas& canvas) {
  return static_cast<float>(320 - canvas.TextWidth(kClosingWord) / 2);
}
float WordY(const Canvas& canvas) {
  return static_cast<float>(320 - canvas.TextHeight(kClosingWord) / 2);
}

// The pixels of the box from (x0, y0) to (x1, y1), either way round, widened by `margin` on
// every side and cut to the canvas. What the drawing rules can reach from a position is within
// a pixel of it, so one spare pixel on each side keeps the box safe; with a coordinate that is
// not a number, the whole canvas.
Rect BoxAround(double x0, double y0, double x1, double y1, double margin) {
  if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1) &&
        std::isfinite(margin))) {
    return Canvas::FullCanvas();
  }
  // Far positions are cut first, so that nothing beyond an int's range becomes one.
  auto cut = [](double v) { return std::clamp(v, -8.0, Canvas::kWidth + 8.0); };
  const double left = cut(std::min(x0, x1) - margin - 1);
  const double right = cut(std::max(x0, x1) + margin + 1);
  const double top = cut(std::min(y0, y1) - margin - 1);
  const double bottom = cut(std::max(y0, y1) + margin + 1);
  const int l = static_cast<int>(std::floor(left)), t = static_cast<int>(std::floor(top));
  const int r = static_cast<int>(std::ceil(right)), b = static_cast<int>(std::ceil(bottom));
  return platform::Intersect({l, t, r - l, b - t}, Canvas::FullCanvas());
}

std::uint32_t Bits(float f) {
  return std::bit_cast<std::uint32_t>(f);
}

enum Kind : std::uint32_t { kEnd = 1, kObstacle, kLine, kWord };

}  // namespace

void Render(const game::TStart&, Canvas&) {}

void Render(const game::TEnd& end, Canvas& canvas) {
  if (end.fin != 0) {
    canvas.SetColor(0, 255, 0);
  } else {
    DarkGrey(canvas);
  }
  if (game::EndImage) canvas.DrawImage(*game::EndImage, end.Position->X, end.Position->Y);
}

void Render(const game::TLine& line, Canvas& canvas) {
  if (line.err == 1) {
    canvas.SetColor(255, 0, 0);
  } else {
    DarkGrey(canvas);
  }
  canvas.DrawLine(line.Position->X, line.Position->Y, line.EndPosition->X, line.EndPosition->Y,
                  true);
}

template <>
void RenderAll<game::TEnd>(Canvas& canvas) {
  for (const auto& end : game::Ends) {
    if (end) Render(*end, canvas);
  }
}

template <>
void RenderAll<game::TObstacle>(Canvas& canvas) {
  DarkGrey(canvas);
  for (const auto& o : game::Obstacles) {
    if (o) canvas.DrawRect(o->Position->X, o->Position->Y, o->Size->X, o->Size->Y);
  }
}

template <>
void RenderAll<game::TLine>(Canvas& canvas) {
  if (game::DoneLines) {
    for (const auto& line : *game::DoneLines) Render(*line, canvas);
  }
  for (const auto& line : game::Lines) {
    if (line) Render(*line, canvas);
  }
}

void SetUpCanvas(Canvas& canvas) {
  canvas.SetClearColor(255, 255, 255);
  canvas.SetLineWidth(2.0f);
}

void DrawGame(Canvas& canvas) {
  if (game::Finished != 0) {
    canvas.DrawText(kClosingWord, WordX(canvas), WordY(canvas));
  } else {
    RenderAll<game::TEnd>(canvas);
    RenderAll<game::TObstacle>(canvas);
    RenderAll<game::TLine>(canvas);
  }
}

void RenderGame(Canvas& canvas, platform::Screen& screen) {
  DrawGame(canvas);
  screen.PresentAll(canvas);
  canvas.Cls();
}

void DrawnFrame::Add(const DrawnElement& look, Rect box) {
  DrawnElement e = look;
  e.first_box = static_cast<std::uint32_t>(boxes_.size());
  e.boxes = 1;
  boxes_.push_back(box);
  elements_.push_back(e);
}

// A long line's one box would cover the canvas while the line touches a sliver of it: cut it
// into pieces along its major axis, each boxed from where the line runs across that piece.
void DrawnFrame::AddLine(const DrawnElement& look, double ax, double ay, double bx, double by,
                         double reach) {
  const Rect whole = BoxAround(ax, ay, bx, by, reach);
  constexpr int kPiece = 32;
  if (whole.Empty() || (whole.w <= 2 * kPiece || whole.h <= 2 * kPiece)) {
    Add(look, whole);
    return;
  }
  const bool along_x = std::abs(bx - ax) >= std::abs(by - ay);
  const double a_major = along_x ? ax : ay, b_major = along_x ? bx : by;
  const double a_minor = along_x ? ay : ax, b_minor = along_x ? by : bx;
  const int lo = along_x ? whole.x : whole.y;
  const int hi = static_cast<int>(along_x ? whole.Right() : whole.Bottom());  // on the canvas
  // The minor coordinate where the line crosses m, held to the segment's own ends.
  auto minor_at = [&](double m) {
    const double t = std::clamp((m - a_major) / (b_major - a_major), 0.0, 1.0);
    return a_minor + t * (b_minor - a_minor);
  };
  DrawnElement e = look;
  e.first_box = static_cast<std::uint32_t>(boxes_.size());
  for (int from = lo; from < hi; from += kPiece) {
    const int to = std::min(from + kPiece, hi);
    const double m0 = minor_at(from - 2.0), m1 = minor_at(to + 2.0);
    const Rect piece =
        along_x ? BoxAround(from, m0, to, m1, reach + 1) : BoxAround(m0, from, m1, to, reach + 1);
    // Cut back to the piece's own span on the major axis; its neighbours hold the rest.
    const Rect span = along_x ? Rect{from, 0, to - from, Canvas::kHeight}
                              : Rect{0, from, Canvas::kWidth, to - from};
    boxes_.push_back(platform::Intersect(piece, span));
  }
  e.boxes = static_cast<std::uint32_t>(boxes_.size()) - e.first_box;
  elements_.push_back(e);
}

// Mirrors DrawGame element for element: whatever DrawGame reads must show up here.
DrawnFrame DrawnFrame::Capture(const Canvas& canvas) {
  DrawnFrame f;
  f.settings_ = {std::uint32_t(game::Finished), canvas.ClearColor(), Bits(canvas.LineWidth()),
                 game::EndImage.get()};
  if (game::Finished != 0) {
    const float x = WordX(canvas), y = WordY(canvas);
    const double w = canvas.TextWidth(kClosingWord) + platform::font::kGlyphWidth;
    f.Add({kWord, canvas.Color(), {Bits(x), Bits(y)}},
          BoxAround(x, y, x + w, y + platform::font::kGlyphHeight, 0));
    return f;
  }
  const platform::Image* image = game::EndImage.get();
  for (const auto& end : game::Ends) {
    if (!end) continue;
    const float x = end->Position->X, y = end->Position->Y;
    Rect bounds;
    if (image) {
      const double left = double(x) - image->HandleX, top = double(y) - image->HandleY;
      bounds = BoxAround(left, top, left + image->Width, top + image->Height, 0);
    }
    f.Add({kEnd, end->fin != 0 ? kGreen : kDarkGrey, {Bits(x), Bits(y)}}, bounds);
  }
  for (const auto& o : game::Obstacles) {
    if (!o) continue;
    const game::TVector& p = *o->Position;
    const game::TVector& s = *o->Size;
    f.Add({kObstacle, kDarkGrey, {Bits(p.X), Bits(p.Y), Bits(s.X), Bits(s.Y)}},
          BoxAround(p.X, p.Y, double(p.X) + s.X, double(p.Y) + s.Y, 0));
  }
  // A wide line's run reaches its width from the sampled centre, whichever way it was moved.
  const double reach = std::max(1.0, std::round(double(canvas.LineWidth())));
  auto add_line = [&](const game::TLine& line) {
    const game::TVector& a = *line.Position;
    const game::TVector& b = *line.EndPosition;
    f.AddLine(
        {kLine, line.err == 1 ? kRed : kDarkGrey, {Bits(a.X), Bits(a.Y), Bits(b.X), Bits(b.Y)}},
        a.X, a.Y, b.X, b.Y, reach);
  };
  if (game::DoneLines) {
    for (const auto& line : *game::DoneLines) add_line(*line);
  }
  for (const auto& line : game::Lines) {
    if (line) add_line(*line);
  }
  return f;
}

namespace {

double Area(const Rect& r) {
  return r.Empty() ? 0 : double(r.w) * r.h;
}

// Boxes that overlap so much that their bounding box costs no more than the two apart (an
// element's old and new place, say) become that bounding box, so no pixel is drawn twice over.
void MergeOverlapping(std::vector<Rect>& boxes) {
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t i = 0; i < boxes.size() && !merged; ++i) {
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        const Rect both = platform::Bounding(boxes[i], boxes[j]);
        if (!Intersect(boxes[i], boxes[j]).Empty() &&
            Area(both) <= Area(boxes[i]) + Area(boxes[j])) {
          boxes[i] = both;
          boxes.erase(boxes.begin() + std::ptrdiff_t(j));
          merged = true;
          break;
        }
      }
    }
  }
}

}  // namespace

std::vector<Rect> DrawnFrame::Changes(const DrawnFrame& shown, const DrawnFrame& next) {
  if (!(shown.settings_ == next.settings_)) return {Canvas::FullCanvas()};
  // A pixel outside every element that differs is written by the same elements in the same
  // order in both frames, so only those elements' old and new boxes can change.
  std::vector<Rect> changes;
  auto add = [&changes](std::span<const Rect> boxes) {
    for (const Rect& r : boxes) {
      if (!r.Empty()) changes.push_back(r);
    }
  };
  const auto& a = shown.elements_;
  const auto& b = next.elements_;
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    if (i < a.size() && i < b.size() && a[i] == b[i]) continue;
    if (i < a.size()) add(shown.Boxes(a[i]));
    if (i < b.size()) add(next.Boxes(b[i]));
  }
  MergeOverlapping(changes);
  // Very many scattered boxes (every line of a level moving) cost more to send one by one than
  // the box around them all.
  constexpr std::size_t kMostBoxes = 64;
  if (changes.size() > kMostBoxes) {
    Rect all;
    for (const Rect& r : changes) all = platform::Bounding(all, r);
    changes.assign(1, all);
  }
  return changes;
}

bool Scene::Render(Canvas& canvas, platform::Screen& screen) {
  DrawnFrame next = DrawnFrame::Capture(canvas);
  std::vector<Rect> changes{Canvas::FullCanvas()};
  if (!shown_) {
    // The first frame is drawn over the canvas as it came.
    DrawGame(canvas);
  } else {
    // Every later one over a cleared canvas, so the second differs from the first wherever the
    // two backgrounds do.
    if (!first_on_show_) {
      if (shown_->settings_ == next.settings_ && shown_->elements_ == next.elements_) {
        return false;
      }
      changes = DrawnFrame::Changes(*shown_, next);
    }
    // The canvas holds the picture on show; only the changed boxes are cleared and drawn again,
    // each with every element clipped to it. Elements that changed off the canvas still get
    // drawn: the colour the drawing leaves set is the one the closing word takes.
    if (changes.empty()) changes.push_back({});
    for (const Rect& box : changes) {
      canvas.SetClip(box);
      canvas.Cls();
      DrawGame(canvas);
    }
    canvas.ResetClip();
    if (changes.front().Empty()) changes.clear();
  }
  screen.Present(canvas, changes);
  first_on_show_ = !shown_;
  shown_ = std::move(next);
  return true;
}

}  // namespace app
