#pragma once

// The decoded-image file a host build writes for a build without libpng.

#include <memory>
#include <string>

#include "platform/image.h"

namespace platform {

// A decoded image stored as its pixels, for builds that have no PNG decoder: the browser build
// reads what a host tool decoded with LoadImage at build time, so both show the same pixels.
// Layout, every field a little-endian 32-bit integer: the magic kDecodedImageMagic, Width, Height,
// then Width * Height pixels, row-major, 0xAARRGGBB. The handle is not stored.
inline constexpr std::int32_t kDecodedImageMagic = 0x31474D49;  // "IMG1"
// Pixels a loaded image's path names with this suffix when the build decodes no PNG.
inline constexpr const char* kDecodedImageSuffix = ".rgba";

bool WriteDecodedImage(const Image& image, const std::string& path, std::string* error);
// Gives nullptr and a message naming the file when it is missing, short, of another kind or
// larger on a side than a PNG the decoder would take.
std::shared_ptr<Image> ReadDecodedImage(const std::string& path, std::string* error);

}  // namespace platform
