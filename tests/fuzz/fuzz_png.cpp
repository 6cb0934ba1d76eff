// Any bytes as the end image: the load either refuses the file with a message or gives an image
// whose pixels match its size, which then draws anywhere on the canvas.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/image.h"
#include "scratch_dir.h"

namespace {

platform::Canvas* canvas = nullptr;

std::uint32_t BigEndian(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Mutated chunks would nearly all die at the CRC check, the first thing the decoder tests; give
// every complete chunk its right CRC so the mutations reach the code behind it.
void FixChunkCrcs(std::vector<std::uint8_t>& png) {
  std::size_t at = 8;
  while (at + 12 <= png.size()) {
    const std::uint32_t length = BigEndian(&png[at]);
    if (length > png.size() - at - 12) break;
    const std::uint8_t* typed = &png[at + 4];
    const auto crc = static_cast<std::uint32_t>(crc32(0, typed, length + 4));
    std::uint8_t* out = &png[at + 8 + length];
    out[0] = static_cast<std::uint8_t>(crc >> 24);
    out[1] = static_cast<std::uint8_t>(crc >> 16);
    out[2] = static_cast<std::uint8_t>(crc >> 8);
    out[3] = static_cast<std::uint8_t>(crc);
    at += 12 + length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::EnterScratchDir(argc, argv);
  canvas = new platform::Canvas();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  FixChunkCrcs(bytes);
  fuzz::WriteFile("end.png", bytes.data(), bytes.size());
  std::string error;
  const auto image = platform::LoadImage("end.png", true, &error);
  if (!image) {
    if (error.find("end.png") == std::string::npos) __builtin_trap();
    return 0;
  }
  if (image->Width <= 0 || image->Height <= 0 ||
      image->Pixels.size() != std::size_t(image->Width) * std::size_t(image->Height)) {
    __builtin_trap();
  }
  canvas->SetColor(0, 255, 0);
  canvas->DrawImage(*image, 320.0f, 320.0f);
  canvas->DrawImage(*image, -0.5f, 639.5f);
  return 0;
}
