#pragma once

// Where the canvas's picture goes: the changed boxes, or all of it.

#include <span>

#include "platform/rect.h"

namespace platform {

class Canvas;

// Where finished frames go: a back end's window or page, or nothing in blind runs.
class Screen {
 public:
  virtual ~Screen() = default;
  // Shows the canvas at once, without waiting for the vertical retrace. Outside the rectangles
  // in `changed` the canvas holds what the previous present showed; a screen may rely on that
  // and look only inside them. They may overlap and reach beyond the canvas; an empty list says
  // that nothing changed.
  virtual void Present(const Canvas& canvas, std::span<const Rect> changed) = 0;
  // For a frame that may differ anywhere: the first, or one the caller knows nothing about.
  void PresentAll(const Canvas& canvas);
};

class NullScreen final : public Screen {
 public:
  void Present(const Canvas&, std::span<const Rect>) override {}
};

}  // namespace platform
