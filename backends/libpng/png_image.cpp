// LoadImage with libpng: the end image for the desktop, the tools and the tests.

#include <png.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "backends/posix/regular_file.h"
#include "platform/file_stream.h"
#include "platform/image.h"

namespace platform {
namespace {

// Larger images are refused before any pixel memory is taken; the end marker is a few dozen
// pixels across.
constexpr png_uint_32 kMaxSide = 4096;
// Bounds on what a hostile file can make libpng buffer for ancillary chunks.
constexpr png_uint_32 kMaxChunkCount = 1000;
constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;

// Everything the decoder owns, released by the destructor on every road out, libpng's error
// road included: the setjmp below lives in Decode, which holds no object with a destructor.
struct Decoder {
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  char message[256] = "";
  char warning[256] = "";  // libpng tells the detail of some errors as a warning first
  int width = 0;
  int height = 0;
  bool has_alpha = false;
  std::vector<std::uint32_t> pixels;
  std::vector<png_bytep> rows;

  ~Decoder() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (file) std::fclose(file);
  }
};

[[noreturn]] void OnError(png_structp png, png_const_charp what) {
  auto* d = static_cast<Decoder*>(png_get_error_ptr(png));
  std::snprintf(d->message, sizeof d->message, "%s", what);
  png_longjmp(png, 1);
}

void OnWarning(png_structp png, png_const_charp what) {
  auto* d = static_cast<Decoder*>(png_get_error_ptr(png));
  std::snprintf(d->warning, sizeof d->warning, "%s", what);
}

void OnRead(png_structp png, png_bytep out, png_size_t length) {
  auto* d = static_cast<Decoder*>(png_get_io_ptr(png));
  if (std::fread(out, 1, length, d->file) != length) {
    png_error(png, std::ferror(d->file) ? "read error" : "the file ends too early (truncated)");
  }
}

// libpng takes a chunk's length on trust and allocates that much for some chunks before it reads
// them, so a few hundred bytes claiming a gigabyte of text cost a gigabyte. A chunk that does not
// fit in the file is refused here, before libpng sees it. Leaves the file at the first chunk.
bool ChunksFitTheFile(std::FILE* file, long size, std::string* what) {
  long at = 8;
  unsigned char head[8];
  while (std::fseek(file, at, SEEK_SET) == 0 && std::fread(head, 1, sizeof head, file) == 8) {
    const unsigned long length = static_cast<unsigned long>(head[0]) << 24 |
                                 static_cast<unsigned long>(head[1]) << 16 |
                                 static_cast<unsigned long>(head[2]) << 8 | head[3];
    const long left = size - at - 12;  // after this chunk's length, type and CRC
    if (left < 0 || length > static_cast<unsigned long>(left)) {
      char name[5] = {};
      for (int i = 0; i < 4; ++i) name[i] = std::isalpha(head[4 + i]) ? char(head[4 + i]) : '?';
      *what = "the " + std::string(name) + " chunk at byte " + std::to_string(at) + " needs " +
              std::to_string(length + 4) + " bytes for its data and CRC, but only " +
              std::to_string(std::max(0L, size - at - 8)) + " follow (truncated)";
      return false;
    }
    if (std::memcmp(head + 4, "IEND", 4) == 0) break;
    at += 12 + static_cast<long>(length);
  }
  std::fseek(file, 8, SEEK_SET);
  return true;
}

// Reads the whole image into d->pixels as 8-bit RGBA bytes. False with d->message set on
// failure. Only trivially destructible locals here, so the longjmp skips no destructor.
bool Decode(Decoder* d) {
  if (setjmp(png_jmpbuf(d->png))) return false;
  png_set_read_fn(d->png, d, OnRead);
  png_set_sig_bytes(d->png, 8);
  png_set_user_limits(d->png, kMaxSide, kMaxSide);
  png_set_chunk_cache_max(d->png, kMaxChunkCount);
  png_set_chunk_malloc_max(d->png, kMaxChunkBytes);

  png_read_info(d->png, d->info);
  const int color_type = png_get_color_type(d->png, d->info);
  d->has_alpha =
      (color_type & PNG_COLOR_MASK_ALPHA) || png_get_valid(d->png, d->info, PNG_INFO_tRNS);
  // To 8-bit RGBA from every kind: palette and small greys widened, tRNS made alpha, 16-bit
  // samples scaled with rounding (v * 255 / 65535), grey copied to RGB, opaque filler otherwise.
  png_set_expand(d->png);
  png_set_scale_16(d->png);
  png_set_gray_to_rgb(d->png);
  png_set_add_alpha(d->png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(d->png);
  png_read_update_info(d->png, d->info);

  d->width = static_cast<int>(png_get_image_width(d->png, d->info));
  d->height = static_cast<int>(png_get_image_height(d->png, d->info));
  if (png_get_rowbytes(d->png, d->info) != std::size_t(d->width) * 4) {
    png_error(d->png, "unsupported pixel layout");
  }
  d->pixels.resize(std::size_t(d->width) * std::size_t(d->height));
  d->rows.resize(std::size_t(d->height));
  for (int y = 0; y < d->height; ++y) {
    d->rows[y] = reinterpret_cast<png_bytep>(d->pixels.data() + std::size_t(y) * d->width);
  }
  png_read_image(d->png, d->rows.data());
  png_read_end(d->png, nullptr);  // a file cut short after its pixels is still refused
  return true;
}

}  // namespace

std::shared_ptr<Image> LoadImage(const std::string& path, bool mid_handle, std::string* error) {
  const std::string file_path = SlashPath(path);
  auto fail = [&](const std::string& what) -> std::shared_ptr<Image> {
    if (error) *error = file_path + ": " + what;
    return nullptr;
  };

  Decoder d;
  long long size = 0;
  std::string refused;
  // As every game file is opened: a FIFO named end.png must not block start-up.
  d.file = OpenRegularFile(file_path, &size, &refused);
  if (!d.file) return fail(refused);
  png_byte signature[8];
  const std::size_t got = std::fread(signature, 1, sizeof signature, d.file);
  if (got != sizeof signature || png_sig_cmp(signature, 0, sizeof signature) != 0) {
    return fail(got == 0 ? "the file is empty" : "not a PNG file (wrong signature)");
  }

  if (std::string what; !ChunksFitTheFile(d.file, static_cast<long>(size), &what)) {
    return fail("not a valid PNG image: " + what);
  }

  d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, OnError, OnWarning);
  if (d.png) d.info = png_create_info_struct(d.png);
  if (!d.png || !d.info) return fail("out of memory");
  try {
    if (!Decode(&d)) {
      std::string what = std::string("not a valid PNG image: ") + d.message;
      if (d.warning[0]) what += std::string(" (") + d.warning + ")";
      return fail(what);
    }
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  }

  auto image = std::make_shared<Image>();
  image->Width = d.width;
  image->Height = d.height;
  if (mid_handle) {
    image->HandleX = d.width * 0.5f;
    image->HandleY = d.height * 0.5f;
  }
  // RGBA bytes to 0xAARRGGBB; without alpha, the mask colour black becomes transparent.
  image->Pixels = std::move(d.pixels);
  for (std::uint32_t& p : image->Pixels) {
    const auto* b = reinterpret_cast<const unsigned char*>(&p);
    const std::uint32_t rgb = std::uint32_t(b[0]) << 16 | std::uint32_t(b[1]) << 8 | b[2];
    const std::uint32_t alpha = d.has_alpha ? b[3] : (rgb == 0 ? 0 : 255);
    p = alpha << 24 | rgb;
  }
  return image;
}

}  // namespace platform
