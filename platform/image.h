#pragma once

// A decoded image and the interface that loads one.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// A decoded image in 8-bit RGBA, ready for Canvas::DrawImage.
struct Image {
  int Width = 0;
  int Height = 0;
  // The image point that lands on the drawing position.
  float HandleX = 0;
  float HandleY = 0;
  // Row-major, Width * Height entries, straight (not premultiplied) alpha, 0xAARRGGBB.
  std::vector<std::uint32_t> Pixels;
};

// Decodes a PNG of any kind with the default image flags: masked (without an alpha channel, pure
// black becomes transparent; with one, its own alpha is used) and filtered. With mid_handle the
// handle goes to (Width * 0.5, Height * 0.5). A missing, corrupt or oversized file gives nullptr
// and a message naming the file in *error.
std::shared_ptr<Image> LoadImage(const std::string& path, bool mid_handle, std::string* error);

}  // namespace platform
