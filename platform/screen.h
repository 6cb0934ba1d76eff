#pragma once

namespace platform {

class Canvas;

// Where finished frames go: the SDL window, or nothing in blind runs.
class Screen {
 public:
  virtual ~Screen() = default;
  // Shows the canvas at once, without waiting for the vertical retrace.
  virtual void Present(const Canvas& canvas) = 0;
};

class NullScreen final : public Screen {
 public:
  void Present(const Canvas&) override {}
};

}  // namespace platform
