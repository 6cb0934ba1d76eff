// The decoded-image file a host build writes for a build without libpng.

#include "platform/image_file.h"

#include <cstdint>

#include "platform/file_stream.h"

namespace platform {

namespace {

// The PNG decoder's limit on a side.
constexpr std::int32_t kMaxSide = 4096;

}  // namespace

bool WriteDecodedImage(const Image& image, const std::string& path, std::string* error) {
  WriteStream out(path);
  out.WriteInt(kDecodedImageMagic);
  out.WriteInt(image.Width);
  out.WriteInt(image.Height);
  // The cast keeps all 32 bits, so a pixel such as 0xFF000000 goes out as the negative int with
  // the same bits and reads back unchanged.
  for (const std::uint32_t p : image.Pixels) out.WriteInt(static_cast<std::int32_t>(p));
  std::string reason;
  // Success is judged only by Close, whose reason goes into the message after the path.
  if (!out.Close(&reason)) {
    if (error) *error = "cannot write " + out.Path() + ": " + reason;
    return false;
  }
  return true;
}

std::shared_ptr<Image> ReadDecodedImage(const std::string& path, std::string* error) {
  const std::string shown = SlashPath(path);
  auto fail = [&](const std::string& why) -> std::shared_ptr<Image> {
    if (error) *error = shown + ": " + why;
    return nullptr;
  };
  auto in = ReadStream::Open(path);
  if (!in) return fail("cannot open the file");
  // Magic, width and height are three 4-byte ints, so a file under 12 bytes cannot hold the
  // header.
  if (in->Size() < 12 || in->ReadInt() != kDecodedImageMagic) {
    return fail("not a decoded image");
  }
  const std::int32_t w = in->ReadInt(), h = in->ReadInt();
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
    return fail("the image is " + std::to_string(w) + " x " + std::to_string(h) +
                " pixels, outside 1 to " + std::to_string(kMaxSide) + " a side");
  }
  // Counted in 64 bits; at the 4096 limit a side this is 16,777,216 pixels, 67,108,864 bytes.
  const std::int64_t count = std::int64_t{w} * h;
  // Sized by the file before any memory is taken for the pixels.
  if (in->Remaining() != count * 4) {
    return fail("holds " + std::to_string(in->Remaining()) + " bytes of pixels, not the " +
                std::to_string(count * 4) + " of its size");
  }
  auto image = std::make_shared<Image>();
  image->Width = w;
  image->Height = h;
  image->Pixels.resize(static_cast<std::size_t>(count));
  for (auto& p : image->Pixels) p = static_cast<std::uint32_t>(in->ReadInt());
  // Checked once after the loop, since each ReadInt gives no failure of its own.
  if (in->Failed()) return fail("the file ends too early (truncated)");
  return image;
}

}  // namespace platform
