#pragma once

// Writing RGB pictures as PNG files, for the tools.

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// Writes 8-bit RGBA pixels (row-major, 0xAARRGGBB) as a PNG. The output depends only on the
// pixels: no time stamp or other chunk that would change from run to run.
bool WritePngRgba(const std::string& path, int width, int height,
                  const std::vector<std::uint32_t>& argb, std::string* error);

// Same for opaque pixels (0x00RRGGBB, the canvas layout), written as RGB.
bool WritePngRgb(const std::string& path, int width, int height, const std::uint32_t* xrgb,
                 std::string* error);

}  // namespace tools
