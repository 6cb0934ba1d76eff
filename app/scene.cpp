// Scene drawing: the level or the closing word, and the boxes a frame changes.

#include "app/scene.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "game/model.h"
#include "game/state.h"
#include "platform/canvas.h"
#include "platform/font.h"
#include "platform/image.h"
#include "platform/screen.h"

namespace app {

using platform::Canvas;

// What a frame draws under the free segments, drawn once and kept: the level's cleared
// background, its ends, its walls and its committed segments, in the game's order.
class SceneLayer {
 public:
  // Draws on whatever was committed since, or everything anew when anything under the committed
  // segments changed, or what every pixel depends on (the clear colour, the line width, the end
  // image, another list of committed segments).
  void Update(const Canvas& canvas, const game::GameState& state, const platform::Image* end_image);
  const Canvas& Picture() const { return canvas_; }
  // The colour a whole drawing holds after the layer's part, when that part set one.
  std::optional<std::uint32_t> ColorLeft() const { return left_; }
  // Another number whenever the picture changed.
  std::uint64_t Generation() const { return generation_; }
  // When the last change only drew committed segments on, those segments' places in the list
  // and the generation they were drawn onto.
  struct Added {
    std::size_t first = 0, end = 0;
    std::uint64_t onto = 0;
  };
  const std::optional<Added>& LastAdded() const { return added_; }
  // Lets go of the level's records while no level is drawn; the next update draws anew.
  void Forget() {
    drawn_ = false;
    list_.reset();
    last_.reset();
  }

 private:
  // An end or a wall as everything its pixels depend on: which kind, its position's and size's
  // bits, fin; an empty slot as its kind alone.
  using Fixed = std::array<std::uint32_t, 5>;
  static Fixed Of(const std::shared_ptr<game::TEnd>& end);
  static Fixed Of(const std::shared_ptr<game::TObstacle>& wall);
  bool SameFixed(const game::GameState& state) const;
  void Redraw(const game::GameState& state, const platform::Image* end_image);

  Canvas canvas_;
  bool drawn_ = false;
  std::uint32_t clear_ = 0;
  std::uint32_t line_width_ = 0;
  const platform::Image* image_ = nullptr;
  std::vector<Fixed> fixed_;
  // Held so that neither address can be taken by another list or record while compared with.
  std::shared_ptr<const game::TList> list_;
  std::shared_ptr<const game::TLine> last_;
  std::size_t segments_ = 0;
  std::optional<std::uint32_t> left_;
  std::uint64_t generation_ = 0;
  std::optional<Added> added_;
};

namespace {

using platform::Rect;

constexpr const char* kClosingWord = "fertig";

// Where one walk of the game state goes: onto a canvas, or into the description of a frame, so
// that what is drawn and what a frame is said to show cannot drift apart. The calls are the
// canvas's own.
class Draw {
 public:
  virtual void SetColor(int r, int g, int b) = 0;
  // The end image, when there is one.
  virtual void DrawImage(const platform::Image* image, float x, float y) = 0;
  virtual void DrawRect(float x, float y, float w, float h) = 0;
  virtual void DrawLine(float x1, float y1, float x2, float y2) = 0;
  virtual void DrawText(const char* text, float x, float y) = 0;
  virtual void DrawRing(float x, float y) = 0;
  // The layer's pixels, background and all.
  virtual void DrawLayer(const SceneLayer& layer) = 0;
  // The colour the next call draws with, packed as Canvas::Rgb packs it.
  virtual std::uint32_t Color() const = 0;

 protected:
  ~Draw() = default;
};

class Paint final : public Draw {
 public:
  explicit Paint(Canvas& canvas) : canvas_(canvas) {}
  void SetColor(int r, int g, int b) override {
    canvas_.SetColor(r, g, b);
    set_any_ = true;
  }
  void DrawImage(const platform::Image* image, float x, float y) override {
    if (image) canvas_.DrawImage(*image, x, y);
  }
  void DrawRect(float x, float y, float w, float h) override { canvas_.DrawRect(x, y, w, h); }
  void DrawLine(float x1, float y1, float x2, float y2) override {
    canvas_.DrawLine(x1, y1, x2, y2, true);
  }
  void DrawText(const char* text, float x, float y) override { canvas_.DrawText(text, x, y); }
  void DrawRing(float x, float y) override {
    // The pixels whose centres lie between the ring's inner and outer circle.
    const double inner = kRingRadius - kRingWidth / 2.0, outer = kRingRadius + kRingWidth / 2.0;
    const int x0 = static_cast<int>(std::floor(x - outer)),
              y0 = static_cast<int>(std::floor(y - outer));
    for (int py = y0; py <= y0 + 2 * outer + 1; ++py) {
      for (int px = x0; px <= x0 + 2 * outer + 1; ++px) {
        const double dx = px + 0.5 - x, dy = py + 0.5 - y;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d >= inner && d < outer) canvas_.Plot(float(px), float(py));
      }
    }
  }
  void DrawLayer(const SceneLayer& layer) override { canvas_.CopyFrom(layer.Picture()); }
  std::uint32_t Color() const override { return canvas_.Color(); }
  bool SetAny() const { return set_any_; }

 private:
  Canvas& canvas_;
  bool set_any_ = false;
};

void SetPacked(Draw& d, std::uint32_t rgb) {
  d.SetColor(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF));
}

// Colour is carried over deliberately: the closing word takes whatever was set last.
void DarkGrey(Draw& d) {
  d.SetColor(64, 64, 64);
}

void Walk(const game::TEnd& end, const platform::Image* end_image, Draw& d) {
  if (end.fin != 0) {
    d.SetColor(0, 255, 0);
  } else {
    DarkGrey(d);
  }
  d.DrawImage(end_image, end.Position->X, end.Position->Y);
}

void Walk(const game::TLine& line, Draw& d) {
  if (line.err == 1) {
    d.SetColor(255, 0, 0);
  } else {
    DarkGrey(d);
  }
  d.DrawLine(line.Position->X, line.Position->Y, line.EndPosition->X, line.EndPosition->Y);
}

void WalkEnds(const game::GameState& state, const platform::Image* end_image, Draw& d) {
  for (const auto& end : state.Ends) {
    if (end) Walk(*end, end_image, d);
  }
}

void WalkObstacles(const game::GameState& state, Draw& d) {
  DarkGrey(d);
  for (const auto& o : state.Obstacles) {
    if (o) d.DrawRect(o->Position->X, o->Position->Y, o->Size->X, o->Size->Y);
  }
}

// The committed segments from the first-th on.
void WalkDone(const game::GameState& state, std::size_t first, Draw& d) {
  if (!state.DoneLines) return;
  const game::TList& done = *state.DoneLines;
  for (std::size_t i = first; i < done.size(); ++i) Walk(*done[i], d);
}

void WalkFree(const game::GameState& state, Draw& d) {
  for (const auto& line : state.Lines) {
    if (line) Walk(*line, d);
  }
}

void WalkLines(const game::GameState& state, Draw& d) {
  WalkDone(state, 0, d);
  WalkFree(state, d);
}

// A ring far off the canvas leaves no pixel on it; leaving it out keeps its pixel loop small.
bool RingNearCanvas(const Asked::Point& p) {
  constexpr float kReach = kRingRadius + kRingWidth;
  return p.X > -kReach && p.X < Canvas::kWidth + kReach && p.Y > -kReach &&
         p.Y < Canvas::kHeight + kReach;
}

// Over the level, in pure blue; the colour the level's drawing left is set again after, since
// the closing word takes the last colour set.
void WalkAsked(const Asked& asked, Draw& d) {
  if (asked.rings.empty() && asked.message.empty()) return;
  const std::uint32_t left = d.Color();
  d.SetColor(0, 0, 255);
  for (const Asked::Point& p : asked.rings) {
    if (RingNearCanvas(p)) d.DrawRing(p.X, p.Y);
  }
  if (!asked.message.empty()) d.DrawText(asked.message.c_str(), kMessageX, kMessageY);
  SetPacked(d, left);
}

// The frame: the level, or only the closing word in the middle of the canvas.
void WalkGame(const Canvas& canvas, const game::GameState& state, const platform::Image* end_image,
              const Asked& asked, Draw& d) {
  if (state.Finished != 0) {
    d.DrawText(kClosingWord,
               static_cast<float>(Canvas::kWidth / 2 - canvas.TextWidth(kClosingWord) / 2),
               static_cast<float>(Canvas::kHeight / 2 - canvas.TextHeight(kClosingWord) / 2));
  } else {
    WalkEnds(state, end_image, d);
    WalkObstacles(state, d);
    WalkLines(state, d);
    WalkAsked(asked, d);
  }
}

// The same frame with the layer standing for its first part, when there is a level to draw.
void WalkFrame(const Canvas& canvas, const game::GameState& state, const platform::Image* end_image,
               const Asked& asked, const SceneLayer* layer, Draw& d) {
  if (!layer || state.Finished != 0) {
    WalkGame(canvas, state, end_image, asked, d);
    return;
  }
  d.DrawLayer(*layer);
  if (const auto left = layer->ColorLeft()) SetPacked(d, *left);
  WalkFree(state, d);
  WalkAsked(asked, d);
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

// A text's own mark in its element's look (FNV-1a), so that a new text at the same place is a
// change of the picture.
std::uint32_t TextKey(const char* text) {
  std::uint32_t h = 2166136261u;
  for (const char* c = text; *c; ++c) h = (h ^ static_cast<unsigned char>(*c)) * 16777619u;
  return h;
}

enum Kind : std::uint32_t { kEnd = 1, kObstacle, kLine, kWord, kRing, kLayer };

}  // namespace

SceneLayer::Fixed SceneLayer::Of(const std::shared_ptr<game::TEnd>& end) {
  if (!end) return {kEnd};
  return {kEnd, Bits(end->Position->X), Bits(end->Position->Y), std::uint32_t(end->fin), 1};
}

SceneLayer::Fixed SceneLayer::Of(const std::shared_ptr<game::TObstacle>& wall) {
  if (!wall) return {kObstacle};
  return {kObstacle, Bits(wall->Position->X), Bits(wall->Position->Y), Bits(wall->Size->X),
          Bits(wall->Size->Y)};
}

bool SceneLayer::SameFixed(const game::GameState& state) const {
  if (fixed_.size() != state.Ends.size() + state.Obstacles.size()) return false;
  auto at = fixed_.begin();
  for (const auto& end : state.Ends) {
    if (*at++ != Of(end)) return false;
  }
  for (const auto& wall : state.Obstacles) {
    if (*at++ != Of(wall)) return false;
  }
  return true;
}

void SceneLayer::Redraw(const game::GameState& state, const platform::Image* end_image) {
  fixed_.clear();
  for (const auto& end : state.Ends) fixed_.push_back(Of(end));
  for (const auto& wall : state.Obstacles) fixed_.push_back(Of(wall));
  canvas_.ResetClip();
  canvas_.Cls();
  Paint paint(canvas_);
  WalkEnds(state, end_image, paint);
  WalkObstacles(state, paint);
  left_ = paint.SetAny() ? std::optional(canvas_.Color()) : std::nullopt;
  list_ = state.DoneLines;
  last_.reset();
  segments_ = 0;
}

void SceneLayer::Update(const Canvas& canvas, const game::GameState& state,
                        const platform::Image* end_image) {
  const std::size_t segments = state.DoneLines ? state.DoneLines->size() : 0;
  // Committed records never change and a list only grows, so the same list, still holding the
  // last segment drawn where it was, holds every segment drawn as it was drawn.
  const bool same_list = drawn_ && state.DoneLines == list_ && segments >= segments_ &&
                         (segments_ == 0 || (*list_)[segments_ - 1] == last_);
  const bool same = same_list && clear_ == canvas.ClearColor() &&
                    line_width_ == Bits(canvas.LineWidth()) && image_ == end_image &&
                    SameFixed(state);
  if (!same) {
    added_.reset();
    clear_ = canvas.ClearColor();
    line_width_ = Bits(canvas.LineWidth());
    image_ = end_image;
    canvas_.SetClearColor(int(clear_ >> 16 & 0xFF), int(clear_ >> 8 & 0xFF), int(clear_ & 0xFF));
    canvas_.SetLineWidth(canvas.LineWidth());
    Redraw(state, end_image);
    drawn_ = true;
    ++generation_;
  }
  if (segments > segments_) {
    // In order after the ones drawn, as a whole drawing lays them.
    Paint paint(canvas_);
    WalkDone(state, segments_, paint);
    if (paint.SetAny()) left_ = canvas_.Color();
    if (same) {
      added_ = Added{segments_, segments, generation_};
      ++generation_;
    }
    segments_ = segments;
    last_ = state.DoneLines->back();
  }
}

void Render(const game::TStart&, Canvas&) {}

void Render(const game::TEnd& end, const platform::Image* end_image, Canvas& canvas) {
  Paint paint(canvas);
  Walk(end, end_image, paint);
}

void Render(const game::TLine& line, Canvas& canvas) {
  Paint paint(canvas);
  Walk(line, paint);
}

template <>
void RenderAll<game::TEnd>(const game::GameState& state, const platform::Image* end_image,
                           Canvas& canvas) {
  Paint paint(canvas);
  WalkEnds(state, end_image, paint);
}

template <>
void RenderAll<game::TObstacle>(const game::GameState& state, const platform::Image*,
                                Canvas& canvas) {
  Paint paint(canvas);
  WalkObstacles(state, paint);
}

template <>
void RenderAll<game::TLine>(const game::GameState& state, const platform::Image*, Canvas& canvas) {
  Paint paint(canvas);
  WalkLines(state, paint);
}

void SetUpCanvas(Canvas& canvas) {
  canvas.SetClearColor(255, 255, 255);
  canvas.SetLineWidth(2.0f);
}

void DrawGame(Canvas& canvas, const game::GameState& state, const platform::Image* end_image,
              const Asked& asked) {
  Paint paint(canvas);
  WalkGame(canvas, state, end_image, asked, paint);
}

void RenderGame(Canvas& canvas, platform::Screen& screen, const game::GameState& state,
                const platform::Image* end_image) {
  DrawGame(canvas, state, end_image);
  screen.PresentAll(canvas);
  canvas.Cls();
}

void DrawnFrame::Add(const DrawnElement& look, Rect box) {
  DrawnElement e = look;
  e.first_box = static_cast<std::uint32_t>(boxes_.size());
  e.boxes = 1;
  e.bound = box;
  boxes_.push_back(box);
  elements_.push_back(e);
}

// A long line's one box would cover the canvas while the line touches a sliver of it: cut it
// into pieces along its major axis, each boxed from where the line runs across that piece.
void DrawnFrame::AddLine(const DrawnElement& look, double ax, double ay, double bx, double by,
                         double reach) {
  DrawnElement e = look;
  e.first_box = static_cast<std::uint32_t>(boxes_.size());
  PushLineBoxes(ax, ay, bx, by, reach);
  e.boxes = static_cast<std::uint32_t>(boxes_.size()) - e.first_box;
  for (const Rect& r : Boxes(e)) e.bound = platform::Bounding(e.bound, r);
  elements_.push_back(e);
}

void DrawnFrame::PushLineBoxes(double ax, double ay, double bx, double by, double reach) {
  const Rect whole = BoxAround(ax, ay, bx, by, reach);
  constexpr int kPiece = 32;
  if (whole.Empty() || (whole.w <= 2 * kPiece || whole.h <= 2 * kPiece)) {
    boxes_.push_back(whole);
    return;
  }
  // Along the line from the end the drawing steps from: from a far end, the digits of the near
  // one would be lost and the boxes miss the line.
  if (Canvas::StepsFromSecond(ax, ay, bx, by)) {
    std::swap(ax, bx);
    std::swap(ay, by);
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
}

DrawnFrame DrawnFrame::Capture(const Canvas& canvas, const game::GameState& state,
                               const platform::Image* end_image, const Asked& asked) {
  DrawnFrame f;
  f.CaptureInto(canvas, state, end_image, asked);
  return f;
}

void DrawnFrame::CaptureInto(const Canvas& canvas, const game::GameState& state,
                             const platform::Image* end_image, const Asked& asked,
                             const SceneLayer* layer) {
  // Each element as the drawing walks it: the colour the canvas would hold when it is drawn, and
  // the boxes its pixels fall in.
  class Describe final : public Draw {
   public:
    Describe(DrawnFrame& frame, const Canvas& canvas, const game::GameState& state)
        : frame_(frame),
          canvas_(canvas),
          state_(state),
          color_(canvas.Color()),
          // A wide line's run reaches its width from the sampled centre, whichever way it went.
          reach_(std::max(1.0, std::round(double(canvas.LineWidth())))) {}

    void SetColor(int r, int g, int b) override { color_ = Canvas::Rgb(r, g, b); }
    void DrawImage(const platform::Image* image, float x, float y) override {
      Rect bounds;
      if (image) {
        const double left = double(x) - image->HandleX, top = double(y) - image->HandleY;
        bounds = BoxAround(left, top, left + image->Width, top + image->Height, 0);
      }
      frame_.Add({kEnd, color_, {Bits(x), Bits(y)}}, bounds);
    }
    void DrawRect(float x, float y, float w, float h) override {
      frame_.Add({kObstacle, color_, {Bits(x), Bits(y), Bits(w), Bits(h)}},
                 BoxAround(x, y, double(x) + w, double(y) + h, 0));
    }
    void DrawLine(float x1, float y1, float x2, float y2) override {
      frame_.AddLine({kLine, color_, {Bits(x1), Bits(y1), Bits(x2), Bits(y2)}}, x1, y1, x2, y2,
                     reach_);
    }
    void DrawText(const char* text, float x, float y) override {
      const double w = canvas_.TextWidth(text) + platform::font::kGlyphWidth;
      // The text itself is part of the look: two messages at one place differ.
      frame_.Add({kWord, color_, {Bits(x), Bits(y), TextKey(text)}},
                 BoxAround(x, y, x + w, y + platform::font::kGlyphHeight, 0));
    }
    void DrawRing(float x, float y) override {
      const double outer = kRingRadius + kRingWidth / 2.0;
      frame_.Add({kRing, color_, {Bits(x), Bits(y)}},
                 BoxAround(x - outer, y - outer, x + outer, y + outer, 0));
    }
    void DrawLayer(const SceneLayer& layer) override {
      // Under every pixel, whatever colour was set before it. Its look is its generation and the
      // one it was drawn onto; its boxes those of the segments drawn on then, or the canvas.
      const std::uint64_t g = layer.Generation();
      const auto& added = layer.LastAdded();
      const std::uint64_t onto = added ? added->onto : g;
      DrawnElement e{kLayer,
                     0,
                     {std::uint32_t(g), std::uint32_t(g >> 32), std::uint32_t(onto),
                      std::uint32_t(onto >> 32)}};
      e.first_box = static_cast<std::uint32_t>(frame_.boxes_.size());
      if (added && state_.DoneLines && added->end <= state_.DoneLines->size()) {
        for (std::size_t i = added->first; i < added->end; ++i) {
          const game::TLine& line = *(*state_.DoneLines)[i];
          frame_.PushLineBoxes(line.Position->X, line.Position->Y, line.EndPosition->X,
                               line.EndPosition->Y, reach_);
        }
      } else {
        frame_.boxes_.push_back(Canvas::FullCanvas());
      }
      e.boxes = static_cast<std::uint32_t>(frame_.boxes_.size()) - e.first_box;
      // Copied into every box drawn, so it reaches all of them.
      e.bound = Canvas::FullCanvas();
      frame_.elements_.push_back(e);
    }
    std::uint32_t Color() const override { return color_; }

   private:
    DrawnFrame& frame_;
    const Canvas& canvas_;
    const game::GameState& state_;
    std::uint32_t color_;
    double reach_;
  };

  // The lists keep their room from the frame before: a big level's frame allocates nothing.
  elements_.clear();
  boxes_.clear();
  settings_ = {std::uint32_t(state.Finished), canvas.ClearColor(), Bits(canvas.LineWidth()),
               end_image};
  Describe describe(*this, canvas, state);
  WalkFrame(canvas, state, end_image, asked, layer, describe);
}

namespace {

double Area(const Rect& r) {
  return r.Empty() ? 0 : double(r.w) * r.h;
}

bool Touch(const Rect& a, const Rect& b) {
  return !Intersect(a, b).Empty();
}

// Two boxes that overlap so much that their bounding box costs no more than the two apart (an
// element's old and new place, say).
bool Mergeable(const Rect& a, const Rect& b) {
  // Most pairs lie apart: the plain comparisons first (boxes here are on the canvas, not empty).
  if (a.x >= b.x + b.w || b.x >= a.x + a.w || a.y >= b.y + b.h || b.y >= a.y + a.h) return false;
  return Area(platform::Bounding(a, b)) <= Area(a) + Area(b);
}

// Merges such pairs until none is left, so no pixel is drawn twice over. A box that grew is
// checked against all the others again, and every merge leaves one box fewer, so this takes at
// most twice as many passes over the list as it holds boxes.
void MergeOverlapping(std::vector<Rect>& boxes) {
  const std::size_t n = boxes.size();
  std::vector<bool> gone(n, false);
  std::vector<std::size_t> todo(n);
  for (std::size_t i = 0; i < n; ++i) todo[i] = n - 1 - i;
  while (!todo.empty()) {
    const std::size_t i = todo.back();
    todo.pop_back();
    if (gone[i]) continue;
    for (std::size_t j = 0; j < n; ++j) {
      if (j == i || gone[j] || !Mergeable(boxes[i], boxes[j])) continue;
      boxes[i] = platform::Bounding(boxes[i], boxes[j]);
      gone[j] = true;
      todo.push_back(i);
      break;
    }
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!gone[i]) boxes[kept++] = boxes[i];
  }
  boxes.resize(kept);
}

Rect AllOf(std::span<const Rect> boxes) {
  Rect all;
  for (const Rect& r : boxes) all = platform::Bounding(all, r);
  return all;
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
    if (i < b.size() && b[i].kind == kLayer) {
      // Segments drawn onto the very layer on show change their own boxes only; any other
      // change of the layer, every pixel.
      const bool onto_shown = i < a.size() && a[i].kind == kLayer &&
                              b[i].shape[2] == a[i].shape[0] && b[i].shape[3] == a[i].shape[1];
      if (!onto_shown) return {Canvas::FullCanvas()};
      add(next.Boxes(b[i]));
      continue;
    }
    if (i < a.size() && a[i].kind == kLayer) return {Canvas::FullCanvas()};
    if (i < a.size()) add(shown.Boxes(a[i]));
    if (i < b.size()) add(next.Boxes(b[i]));
  }
  // Merging costs the square of the boxes: past this many (every line of a big level moving)
  // it would cost more than drawing the whole frame, and they are scattered over much of the
  // canvas anyway.
  constexpr std::size_t kMostToMerge = 96;
  if (changes.size() > kMostToMerge) return {AllOf(changes)};
  MergeOverlapping(changes);
  // Each box is drawn by a walk over every element, and the boxes are cleared one by one: more
  // boxes than the walks a frame can afford, or more area than the canvas, cost more than the
  // box around them all, which is drawn once.
  constexpr std::size_t kMostBoxes = 64;
  constexpr std::size_t kElementWalks = 16384;
  const std::size_t most =
      std::clamp<std::size_t>(kElementWalks / std::max<std::size_t>(b.size(), 1), 1, kMostBoxes);
  double area = 0;
  for (const Rect& r : changes) area += Area(r);
  if (changes.size() > most || area > Area(Canvas::FullCanvas())) return {AllOf(changes)};
  return changes;
}

namespace {

// Draws only the elements of the frame with a box inside the canvas's clip: the others write no
// pixel there. Every colour is still set, so the canvas ends with the colour a whole drawing
// leaves, which the closing word takes.
class PaintInClip final : public Draw {
 public:
  PaintInClip(Canvas& canvas, const DrawnFrame& frame) : paint_(canvas), frame_(frame) {
    clip_ = canvas.Clip();
  }
  void SetColor(int r, int g, int b) override { paint_.SetColor(r, g, b); }
  void DrawImage(const platform::Image* image, float x, float y) override {
    if (Next()) paint_.DrawImage(image, x, y);
  }
  void DrawRect(float x, float y, float w, float h) override {
    if (Next()) paint_.DrawRect(x, y, w, h);
  }
  void DrawLine(float x1, float y1, float x2, float y2) override {
    if (Next()) paint_.DrawLine(x1, y1, x2, y2);
  }
  void DrawText(const char* text, float x, float y) override {
    if (Next()) paint_.DrawText(text, x, y);
  }
  void DrawRing(float x, float y) override {
    if (Next()) paint_.DrawRing(x, y);
  }
  void DrawLayer(const SceneLayer& layer) override {
    // The background of every box is the layer's.
    Next();
    paint_.DrawLayer(layer);
  }
  std::uint32_t Color() const override { return paint_.Color(); }

 private:
  // Whether the next element in drawing order reaches into the clip. The frame was captured from
  // the same state, so its elements come in the same order; one past them is drawn.
  bool Next() {
    const auto& elements = frame_.Elements();
    if (next_ >= elements.size()) return true;
    const DrawnElement& e = elements[next_++];
    if (!Touch(e.bound, clip_)) return false;
    const auto boxes = frame_.Boxes(e);
    return std::any_of(boxes.begin(), boxes.end(), [&](const Rect& r) { return Touch(r, clip_); });
  }

  Paint paint_;
  const DrawnFrame& frame_;
  Rect clip_;
  std::size_t next_ = 0;
};

}  // namespace

Scene::Scene() = default;
Scene::~Scene() = default;
Scene::Scene(Scene&&) noexcept = default;
Scene& Scene::operator=(Scene&&) noexcept = default;

std::size_t Scene::ElementsOf(const game::GameState& state, const Asked& asked) {
  if (state.Finished != 0) return 1;
  // Ends, walls and committed segments are the layer's: one element whatever it holds.
  return 1 + state.Lines.size() + asked.rings.size() + 1;
}

namespace {

// A frame over what the canvas holds inside its clip: the layer's copy covers all of it, without
// one the clip is cleared first.
void DrawOver(Canvas& canvas, const game::GameState& state, const platform::Image* end_image,
              const Asked& asked, const SceneLayer* layer) {
  if (!layer) canvas.Cls();
  Paint paint(canvas);
  WalkFrame(canvas, state, end_image, asked, layer, paint);
}

}  // namespace

bool Scene::Render(Canvas& canvas, platform::Screen& screen, const game::GameState& state,
                   const platform::Image* end_image, const Asked& asked) {
  const SceneLayer* layer = nullptr;
  if (state.Finished == 0) {
    if (!layer_) layer_ = std::make_unique<SceneLayer>();
    layer_->Update(canvas, state, end_image);
    layer = layer_.get();
  } else if (layer_) {
    layer_->Forget();
  }
  if (ElementsOf(state, asked) > kMostCompared) {
    // Comparing this many elements, then drawing them again wherever they moved, costs more than
    // drawing them all: every frame is drawn whole, and no frame is kept to compare with.
    if (shown_ || drawn_whole_) {
      DrawOver(canvas, state, end_image, asked, layer);
    } else {
      DrawGame(canvas, state, end_image, asked);
    }
    const Rect all[] = {Canvas::FullCanvas()};
    screen.Present(canvas, all);
    shown_.reset();
    drawn_whole_ = true;
    return true;
  }
  DrawnFrame next;
  std::swap(next, spare_);
  next.CaptureInto(canvas, state, end_image, asked, layer);
  std::vector<Rect> changes{Canvas::FullCanvas()};
  if (!shown_) {
    // The first frame is drawn over the canvas as it came; after frames drawn whole, over a
    // cleared one as they were.
    if (drawn_whole_) {
      DrawOver(canvas, state, end_image, asked, layer);
    } else {
      DrawGame(canvas, state, end_image, asked);
    }
  } else {
    // Every later one over a cleared canvas, so the second differs from the first wherever the
    // two backgrounds do.
    if (!first_on_show_) {
      if (shown_->settings_ == next.settings_ && shown_->elements_ == next.elements_) {
        spare_ = std::move(next);
        return false;
      }
      changes = DrawnFrame::Changes(*shown_, next);
    }
    // The canvas holds the picture on show; only the changed boxes are cleared and drawn again,
    // each with the elements that reach into it. With no box the walk still sets every colour:
    // the colour the drawing leaves set is the one the closing word takes.
    if (changes.empty()) changes.push_back({});
    for (const Rect& box : changes) {
      canvas.SetClip(box);
      if (Area(box) * 2 > Area(Canvas::FullCanvas())) {
        // Most elements reach into a box that big: testing each would only add to drawing it.
        DrawOver(canvas, state, end_image, asked, layer);
        continue;
      }
      if (!layer) canvas.Cls();
      PaintInClip paint(canvas, next);
      WalkFrame(canvas, state, end_image, asked, layer, paint);
    }
    canvas.ResetClip();
    if (changes.front().Empty()) changes.clear();
  }
  screen.Present(canvas, changes);
  first_on_show_ = !shown_ && !drawn_whole_;
  drawn_whole_ = false;
  if (shown_) spare_ = std::move(*shown_);
  shown_ = std::move(next);
  return true;
}

}  // namespace app
