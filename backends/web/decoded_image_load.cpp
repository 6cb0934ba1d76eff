// LoadImage for builds without libpng: the pixels the build decoded beside the PNG's path.

#include "platform/image.h"
#include "platform/image_file.h"

namespace platform {

std::shared_ptr<Image> LoadImage(const std::string& path, bool mid_handle, std::string* error) {
  auto image = ReadDecodedImage(path + kDecodedImageSuffix, error);
  if (image && mid_handle) {
    image->HandleX = image->Width * 0.5f;
    image->HandleY = image->Height * 0.5f;
  }
  return image;
}

}  // namespace platform
