// Decodes a PNG with the game's own decoder and stores its pixels, for a build without libpng.

#include <cstdio>
#include <string>

#include "platform/image.h"
#include "platform/image_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: skerrilan-decode-image IN.png OUT\n");
    return 2;
  }
  std::string error;
  // The handle is not stored: the loading build sets it as LoadImage is asked to.
  const auto image = platform::LoadImage(argv[1], false, &error);
  if (!image || !platform::WriteDecodedImage(*image, argv[2], &error)) {
    std::fprintf(stderr, "skerrilan-decode-image: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
