#pragma once

// The software canvas: the game's drawing rules, which no renderer meets, pixel for pixel.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/rect.h"

namespace platform {

struct Image;

// The drawing layer: a 640 x 640 framebuffer in memory with the drawing state the scene relies
// on. Colour, clear colour and line width persist between calls and frames.
class Canvas {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 640;

  Canvas();

  void SetColor(int r, int g, int b);
  void SetClearColor(int r, int g, int b);
  void SetLineWidth(float width);

  // The packed colour SetColor(r, g, b) sets: each channel held to 0 .. 255.
  static std::uint32_t Rgb(int r, int g, int b);

  // A line at the line width; with last_pixel also the single pixel at (x2, y2).
  void DrawLine(float x1, float y1, float x2, float y2, bool last_pixel);
  // Whether DrawLine steps from (x2, y2): the end nearer the canvas, whose digits a far other end
  // would otherwise cancel.
  static bool StepsFromSecond(double x1, double y1, double x2, double y2);
  void Plot(float x, float y);
  // Opposite corners (x, y) and (x + w, y + h); a negative size extends left or up.
  void DrawRect(float x, float y, float w, float h);
  // The image with its handle on (x, y), each channel times colour / 255, mask blending.
  void DrawImage(const Image& image, float x, float y);
  // Built-in 8 x 16 font, codes 32 to 127, top-left corner of the first glyph at (x, y).
  void DrawText(std::string_view text, float x, float y);
  int TextWidth(std::string_view text) const;
  int TextHeight(std::string_view text) const;
  // Fills the clip rectangle with the clear colour.
  void Cls();
  // Takes the other canvas's pixels inside this one's clip, as they are: a picture drawn once
  // and shown under many frames.
  void CopyFrom(const Canvas& other);

  // Every drawing call, Cls included, writes only inside the clip, and writes there exactly the
  // pixels it would write without one. The whole canvas until set; kept between frames.
  void SetClip(const Rect& clip);
  void ResetClip() { clip_ = FullCanvas(); }
  const Rect& Clip() const { return clip_; }
  static constexpr Rect FullCanvas() { return {0, 0, kWidth, kHeight}; }

  // Row-major kWidth * kHeight pixels, 0x00RRGGBB (SDL_PIXELFORMAT_XRGB8888).
  const std::uint32_t* Pixels() const { return pixels_.data(); }
  std::uint32_t Pixel(int x, int y) const { return pixels_[y * kWidth + x]; }
  std::uint32_t Color() const { return color_; }
  std::uint32_t ClearColor() const { return clear_; }
  float LineWidth() const { return line_width_; }

 private:
  std::vector<std::uint32_t> pixels_;
  std::uint32_t color_ = 0xFFFFFF;  // white
  std::uint32_t clear_ = 0x000000;  // black
  float line_width_ = 1.0f;
  Rect clip_ = FullCanvas();
};

}  // namespace platform
