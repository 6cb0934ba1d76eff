#pragma once

// The scene: how the game state looks on the canvas, and what a frame shows element by element,
// so that two frames can be compared without drawing either.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/rect.h"

namespace platform {
class Canvas;
class Screen;
struct Image;
}  // namespace platform

namespace game {
struct GameState;
struct TStart;
struct TEnd;
struct TObstacle;
struct TLine;
}  // namespace game

namespace app {

class SceneLayer;

// The drawing of the model's types, under the names the model gives them.
void Render(const game::TStart& start, platform::Canvas& canvas);  // starts have no marker
void Render(const game::TEnd& end, const platform::Image* end_image, platform::Canvas& canvas);
void Render(const game::TLine& line, platform::Canvas& canvas);
// Every live record of the kind in the state, in the game's drawing order: TEnd, TObstacle or
// TLine. Ends are drawn with end_image; without one they leave no pixel.
template <class T>
void RenderAll(const game::GameState& state, const platform::Image* end_image,
               platform::Canvas& canvas);

// What the player asked to see over the level, drawn on top of it in pure blue; nothing while
// nothing is asked, so the level's picture stays exactly its own.
struct Asked {
  struct Point {
    float X = 0, Y = 0;
    bool operator==(const Point&) const = default;
  };
  // Ring markers of radius kRingRadius, kRingWidth pixels wide, centred on each point.
  std::vector<Point> rings;
  // One line of the 8 x 16 font at kMessageX, kMessageY; none when empty.
  std::string message;
  bool operator==(const Asked&) const = default;
};
inline constexpr int kRingRadius = 6;
inline constexpr int kRingWidth = 2;
inline constexpr int kMessageX = 8;
inline constexpr int kMessageY = 616;

// The drawing state every frame of the game relies on: white background, lines 2 pixels wide.
void SetUpCanvas(platform::Canvas& canvas);

// Draws the frame from the game state (or only the closing word) onto the canvas, without
// presenting or clearing it. What was asked is drawn over a level, never over the closing word.
void DrawGame(platform::Canvas& canvas, const game::GameState& state,
              const platform::Image* end_image, const Asked& asked = {});
// Draws the frame, presents the whole of it, then clears.
void RenderGame(platform::Canvas& canvas, platform::Screen& screen, const game::GameState& state,
                const platform::Image* end_image);

// One element of a frame: everything its pixels depend on, and the boxes (in its frame's list)
// that hold every pixel it may write: one, or for a long line a row of them along it.
struct DrawnElement {
  std::uint32_t kind = 0;
  std::uint32_t color = 0;
  std::array<std::uint32_t, 4> shape{};  // position and size, as float bits
  std::uint32_t first_box = 0;
  std::uint32_t boxes = 0;
  platform::Rect bound{};  // around all its boxes
  // The look alone: where its boxes sit in the list does not change a pixel.
  friend bool operator==(const DrawnElement& a, const DrawnElement& b) {
    return a.kind == b.kind && a.color == b.color && a.shape == b.shape && a.boxes == b.boxes;
  }
};

// What a frame shows: the settings every element is drawn with, and the elements in drawing
// order. Read from the game state and the canvas's drawing state before the frame is drawn.
class DrawnFrame {
 public:
  static DrawnFrame Capture(const platform::Canvas& canvas, const game::GameState& state,
                            const platform::Image* end_image, const Asked& asked = {});

  // Where the pictures of two frames can differ: nothing when they are the same picture, the
  // whole canvas when a setting of every element differs, else the old and new bounds of each
  // element that appeared, disappeared, moved or changed its look. Few enough boxes, and small
  // enough together, that drawing them costs no more than drawing the whole frame: past that,
  // the one box around them all.
  static std::vector<platform::Rect> Changes(const DrawnFrame& shown, const DrawnFrame& next);

  const std::vector<DrawnElement>& Elements() const { return elements_; }
  std::span<const platform::Rect> Boxes(const DrawnElement& e) const {
    return std::span(boxes_).subspan(e.first_box, e.boxes);
  }

 private:
  friend class Scene;
  // Capture into this frame, keeping its lists' room. With a layer, what it holds is one element
  // standing for all of it: a change of it is a change of the whole canvas, but for segments
  // drawn onto it since the frame before, which change only their own boxes.
  void CaptureInto(const platform::Canvas& canvas, const game::GameState& state,
                   const platform::Image* end_image, const Asked& asked,
                   const SceneLayer* layer = nullptr);
  struct Settings {
    std::uint32_t finished = 0;
    std::uint32_t clear = 0;
    std::uint32_t line_width = 0;
    const void* image = nullptr;
    friend bool operator==(const Settings&, const Settings&) = default;
  };
  void Add(const DrawnElement& look, platform::Rect box);
  void AddLine(const DrawnElement& look, double ax, double ay, double bx, double by, double reach);
  // The boxes of a line onto the list, without an element.
  void PushLineBoxes(double ax, double ay, double bx, double by, double reach);

  Settings settings_;
  std::vector<DrawnElement> elements_;
  std::vector<platform::Rect> boxes_;
};

// Draws frames whose picture changed, clearing and drawing only inside the boxes that changed,
// and presents those boxes. The canvas keeps the picture on show between frames. The first
// frame is drawn over the canvas as it came and shown whole. A frame of more than kMostCompared
// elements is drawn and shown whole, every time.
//
// What only a commit, an undo, a restart or a level change alters (the cleared background, the
// ends, the walls and the committed segments) is kept drawn on a layer of its own, so a frame
// copies it and draws only the free segments and what was asked on top: each click adds a
// segment per line, and a frame must not cost more the longer a level is played. A commit draws
// only its new segments onto the layer; a change of an end or a wall draws the layer anew.
class Scene {
 public:
  // Past this many elements (free segments, what was asked, and one for the layer), describing
  // and comparing two frames costs more than drawing one whole, whatever changed.
  static constexpr std::size_t kMostCompared = 400;

  Scene();
  ~Scene();
  Scene(Scene&&) noexcept;
  Scene& operator=(Scene&&) noexcept;

  // False, with nothing drawn or presented, when the frame is the picture already on show.
  bool Render(platform::Canvas& canvas, platform::Screen& screen, const game::GameState& state,
              const platform::Image* end_image, const Asked& asked = {});

  // The elements a frame of the state shows over the layer, from the counts alone.
  static std::size_t ElementsOf(const game::GameState& state, const Asked& asked);

 private:
  // Only allocated once a level is drawn.
  std::unique_ptr<SceneLayer> layer_;
  std::optional<DrawnFrame> shown_;
  // The frame before the one on show, whose lists the next capture reuses.
  DrawnFrame spare_;
  bool first_on_show_ = false;
  // The picture on show was drawn whole, with no frame kept.
  bool drawn_whole_ = false;
};

}  // namespace app
