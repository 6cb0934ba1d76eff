#pragma once

// A screen that keeps only what the changed rectangles of each present bring, as a screen that
// trusts them does, so a rectangle too small shows a stale picture.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/canvas.h"
#include "platform/screen.h"

namespace app_test {

class Recorder final : public platform::Screen {
 public:
  void Present(const platform::Canvas& canvas, std::span<const platform::Rect> changed) override {
    constexpr int kW = platform::Canvas::kWidth;
    shown_.resize(std::size_t(kW) * platform::Canvas::kHeight);
    for (const platform::Rect& r : changed) {
      const platform::Rect in = platform::Intersect(r, platform::Canvas::FullCanvas());
      for (int y = in.y; y < in.Bottom(); ++y) {
        std::copy_n(canvas.Pixels() + y * kW + in.x, in.w, shown_.begin() + y * kW + in.x);
      }
    }
    ++presents;
  }
  std::size_t Shown() const {
    return std::hash<std::string_view>{}(std::string_view(
        reinterpret_cast<const char*>(shown_.data()), shown_.size() * sizeof(shown_[0])));
  }
  std::uint32_t Pixel(int x, int y) const {
    return shown_.at(std::size_t(y) * platform::Canvas::kWidth + std::size_t(x));
  }
  // Row-major, as the canvas holds it; empty before the first present.
  const std::vector<std::uint32_t>& Picture() const { return shown_; }
  int presents = 0;

 private:
  std::vector<std::uint32_t> shown_;
};

}  // namespace app_test
