// Writing RGB pictures as PNG files, for the tools.

#include "tools/common/png_write.h"

#include <png.h>

#include <cstdio>

namespace tools {

namespace {

bool Write(const std::string& path, int width, int height, bool alpha,
           const std::vector<std::uint8_t>& bytes, std::string* error) {
  // Value-initialising zeroes every field, including the opaque pointer, which libpng's simplified
  // API requires to be null before a write.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  // Written beside the target and renamed, so a failure never leaves half a picture.
  const std::string tmp = path + ".tmp";
  // The bytes are packed rows, three or four per pixel by format; a row stride of 0 lets libpng
  // work out each row's length from the width and format. The null colormap matches the
  // non-colour-mapped formats set above.
  if (!png_image_write_to_file(&image, tmp.c_str(), 0, bytes.data(), 0, nullptr)) {
    *error = path + ": cannot write PNG: " + image.message;
    // Releases whatever libpng still holds after the failed write; the half-written temporary file
    // is then deleted.
    png_image_free(&image);
    std::remove(tmp.c_str());
    return false;
  }
  // The finished file replaces the target in one step, and on failure the temporary file is
  // removed, so neither a partial target nor a stray .tmp is left.
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    *error = path + ": cannot write PNG";
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool WritePngRgba(const std::string& path, int width, int height,
                  const std::vector<std::uint32_t>& argb, std::string* error) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(argb.size() * 4);
  // Each 0xAARRGGBB pixel becomes R, G, B, A bytes; 0x80FF2010 gives FF 20 10 80.
  for (auto p : argb) {
    bytes.push_back(static_cast<std::uint8_t>(p >> 16));
    bytes.push_back(static_cast<std::uint8_t>(p >> 8));
    bytes.push_back(static_cast<std::uint8_t>(p));
    bytes.push_back(static_cast<std::uint8_t>(p >> 24));
  }
  return Write(path, width, height, true, bytes, error);
}

bool WritePngRgb(const std::string& path, int width, int height, const std::uint32_t* xrgb,
                 std::string* error) {
  std::vector<std::uint8_t> bytes;
  // Widening before multiplying keeps the count from overflowing int; xrgb must hold this many
  // pixels, and each top byte is dropped.
  const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  bytes.reserve(n * 3);
  for (std::size_t i = 0; i < n; ++i) {
    bytes.push_back(static_cast<std::uint8_t>(xrgb[i] >> 16));
    bytes.push_back(static_cast<std::uint8_t>(xrgb[i] >> 8));
    bytes.push_back(static_cast<std::uint8_t>(xrgb[i]));
  }
  return Write(path, width, height, false, bytes, error);
}

}  // namespace tools
