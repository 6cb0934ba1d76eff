// platform::LoadImage through the Windows Imaging Component, with the pixels of the libpng build:
// the file's chunks are checked first (lengths, CRCs with zlib, the header's kind), since WIC
// takes a chunk's CRC on trust, and 16-bit samples are rounded to 8 bits as libpng's
// png_set_scale_16 rounds them, where WIC's own conversion truncates.

#include <objbase.h>
#include <wincodec.h>
#include <windows.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

// windows.h spells LoadImage as LoadImageW.
#undef LoadImage

#include "backends/win32/wide.h"
#include "platform/file_stream.h"
#include "platform/image.h"

namespace platform {
namespace {

// CheckChunks refuses a width or height above this, so Decode's RGBA buffer is at most 4096 * 4096
// * 4 = 67,108,864 bytes, and its 16-bit sample buffer at most twice that.
constexpr std::uint32_t kMaxSide = 4096;
// The eight bytes every PNG file begins with; CheckChunks compares the first eight bytes of the
// file against them before reading any chunk.
constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Reads four bytes most significant first, the order PNG uses for chunk lengths, CRCs and IHDR
// fields: bytes 00 00 00 0D give 13. The caller must make sure all four bytes lie inside the
// buffer.
std::uint32_t Big32(const unsigned char* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Filled by CheckChunks from IHDR and any tRNS chunk, then read by Decode (depth, key) and
// LoadImage (size, alpha); fields no chunk sets keep their zero defaults.
struct Header {
  std::uint32_t width = 0, height = 0;
  int depth = 0, color_type = 0;
  bool transparency = false;  // a tRNS chunk
  std::uint16_t key[3] = {};  // its colour, for grey and RGB images
};

// The colour type and bit depth pairs PNG allows: grey from 1 to 16 bits, palette up to 8, and
// RGB, grey with alpha and RGBA only at 8 or 16. Any other colour type gives false.
bool ValidKind(int color_type, int depth) {
  switch (color_type) {
    case 0:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
      return depth == 8 || depth == 16;
    default:
      return false;
  }
}

// Walks every chunk up to IEND as libpng would refuse it. Empty when the file is sound, else what
// is wrong with it.
std::string CheckChunks(const std::string& bytes, Header* h) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  // The empty file is tested apart from the signature so that its message says so; a file of 1 to
  // 7 bytes falls to the wrong-signature message.
  if (size == 0) return "the file is empty";
  if (size < 8 || std::memcmp(data, kSignature, 8) != 0) return "not a PNG file (wrong signature)";
  bool idat = false;
  // at is the offset of the current chunk's length field; a chunk takes 4 length bytes, 4 type
  // bytes, its data and a 4-byte CRC, so 12 + length in all.
  for (std::size_t at = 8;;) {
    // at never passes size, because the check below keeps each chunk inside the file, so this
    // subtraction cannot wrap; fewer than 12 bytes left cannot hold even an empty chunk.
    if (size - at < 12) {
      return "the file ends at byte " + std::to_string(size) + " before its IEND chunk (truncated)";
    }
    const std::uint32_t length = Big32(data + at);
    // The type is copied only for messages: anything but an ASCII letter shows as '?', and the
    // fifth zero byte ends the string.
    char name[5] = {};
    for (int i = 0; i < 4; ++i) {
      const unsigned char c = data[at + 4 + i];
      name[i] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? char(c) : '?';
    }
    // Written as a subtraction so that a length near 2^32 cannot overflow an addition. For a
    // 100-byte file with a chunk at 33 whose length is 60: 60 > 100 - 33 - 12 = 55, so it is
    // refused as needing 64 bytes where 59 follow.
    if (length > size - at - 12) {
      return std::string("not a valid PNG image: the ") + name + " chunk at byte " +
             std::to_string(at) + " needs " + std::to_string(std::uint64_t{length} + 4) +
             " bytes for its data and CRC, but only " + std::to_string(size - at - 8) +
             " follow (truncated)";
    }
    const unsigned char* type = data + at + 4;
    const std::uint32_t stored = Big32(type + 4 + length);
    // The CRC covers the type and data (length + 4 bytes) but not the length field; crc32(0,
    // nullptr, 0) gives zlib's starting value.
    if (crc32(crc32(0, nullptr, 0), type, length + 4) != stored) {
      return std::string("not a valid PNG image: the ") + name + " chunk at byte " +
             std::to_string(at) + " has a wrong CRC";
    }
    const unsigned char* body = type + 4;
    // Only the chunk at offset 8 is the first one, and it has to be an IHDR of exactly 13 data
    // bytes; body[8] and body[9] are its depth and colour type.
    if (at == 8) {
      if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) {
        return "not a valid PNG image: it does not begin with an IHDR chunk";
      }
      h->width = Big32(body);
      h->height = Big32(body + 4);
      h->depth = body[8];
      h->color_type = body[9];
      if (h->width == 0 || h->height == 0) return "not a valid PNG image: an image of no pixels";
      if (h->width > kMaxSide || h->height > kMaxSide) {
        return "not a valid PNG image: its size " + std::to_string(h->width) + " x " +
               std::to_string(h->height) + " exceeds the limit of " + std::to_string(kMaxSide) +
               " pixels a side";
      }
      // Tested before ValidKind, which would refuse these types as well, so that the message names
      // the colour type rather than the depth.
      if (h->color_type != 0 && h->color_type != 2 && h->color_type != 3 && h->color_type != 4 &&
          h->color_type != 6) {
        return "not a valid PNG image: invalid color type " + std::to_string(h->color_type);
      }
      if (!ValidKind(h->color_type, h->depth)) {
        return "not a valid PNG image: invalid bit depth " + std::to_string(h->depth) +
               " for color type " + std::to_string(h->color_type);
      }
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      // One IDAT anywhere before IEND is enough here; the pixel data itself is left to WIC.
      idat = true;
    } else if (std::memcmp(type, "tRNS", 4) == 0) {
      h->transparency = true;
      // A 16-bit grey or RGB image names its transparent colour in 16-bit samples.
      for (std::uint32_t i = 0; i < 3 && 2 * i + 1 < length; ++i) {
        h->key[i] = static_cast<std::uint16_t>(body[2 * i] << 8 | body[2 * i + 1]);
      }
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      // The walk ends at IEND, so bytes after it are never read.
      if (!idat) return "not a valid PNG image: no image data (IDAT) before IEND";
      return {};
    }
    // length is widened first so that 12 + length is summed in size_t.
    at += 12 + std::size_t{length};
  }
}

template <typename T>
struct Com {
  T* p = nullptr;
  ~Com() {
    if (p) p->Release();
  }
  T** operator&() { return &p; }
  T* operator->() const { return p; }
};

// The HRESULT is shown as eight hex digits, so E_FAIL reads 0x80004005.
std::string HresultText(const char* what, HRESULT hr) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
  return std::string("not a valid PNG image: ") + what + " failed (" + code + ")";
}

// libpng's png_do_scale_16_to_8: v * 255 / 65535 rounded, in its own integer steps.
unsigned char Scale16(std::uint16_t v) {
  // Worked example: v = 0x0081 (129) gives high 0 and low 129, (129 - 0 + 128) * 65535 =
  // 16,842,495, which shifted by 24 is 1, and the result is 1, as 129 * 255 / 65535 = 0.502
  // rounds; v >> 8 would give 0.
  const int high = v >> 8, low = v & 0xFF;
  return static_cast<unsigned char>(high + (((low - high + 128) * 65535) >> 24));
}

// The decoded RGBA bytes, or what went wrong.
std::string Decode(const std::string& bytes, const Header& h, std::vector<unsigned char>* rgba) {
  // Apartment-threaded COM for this thread. A failure here is not returned: whether WIC can be
  // used is left to CoCreateInstance below.
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // Declared before every Com so that it is destroyed after them: each interface is released
  // before CoUninitialize, which balances only a CoInitializeEx that succeeded, S_FALSE included.
  struct Uninit {
    bool on;
    ~Uninit() {
      if (on) CoUninitialize();
    }
  } uninit{SUCCEEDED(init)};
  Com<IWICImagingFactory> factory;
  HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&factory.p));
  if (FAILED(hr)) return HresultText("starting the imaging component", hr);
  Com<IWICStream> stream;
  Com<IWICBitmapDecoder> decoder;
  Com<IWICBitmapFrameDecode> frame;
  if (FAILED(hr = factory->CreateStream(&stream))) return HresultText("CreateStream", hr);
  // The stream reads straight from bytes, which has to outlive the stream, decoder and frame; all
  // three are released before Decode returns. The DWORD cast holds because LoadImage refuses files
  // over 64 MiB.
  if (FAILED(hr = stream->InitializeFromMemory(
                 reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())),
                 static_cast<DWORD>(bytes.size())))) {
    return HresultText("reading from memory", hr);
  }
  // The decoder is asked for by the PNG container format rather than chosen from the bytes.
  if (FAILED(hr = factory->CreateDecoder(GUID_ContainerFormatPng, nullptr, &decoder))) {
    return HresultText("making a PNG decoder", hr);
  }
  if (FAILED(hr = decoder->Initialize(stream.p, WICDecodeMetadataCacheOnDemand))) {
    return HresultText("decoding", hr);
  }
  if (FAILED(hr = decoder->GetFrame(0, &frame))) return HresultText("decoding the image", hr);
  UINT w = 0, ht = 0;
  // A frame whose size differs from IHDR's is refused as well, with whatever hr GetSize returned.
  if (FAILED(hr = frame->GetSize(&w, &ht)) || w != h.width || ht != h.height) {
    return HresultText("reading the size", hr);
  }
  // Four bytes a pixel for width * height pixels; resize may throw bad_alloc, which LoadImage
  // catches.
  const std::size_t count = std::size_t{w} * ht * 4;
  rgba->resize(count);
  if (h.depth == 16) {
    // WIC converts no 16-bit kind to 64-bit RGBA everywhere (Wine cannot), so the frame's own
    // samples are widened here, with the tRNS colour made transparent as libpng does.
    WICPixelFormatGUID format{};
    if (FAILED(hr = frame->GetPixelFormat(&format))) return HresultText("reading the format", hr);
    int channels = 0;
    if (format == GUID_WICPixelFormat16bppGray) channels = 1;
    if (format == GUID_WICPixelFormat48bppRGB) channels = 3;
    if (format == GUID_WICPixelFormat64bppRGBA) channels = 4;
    // Any other pixel format the frame reports ends the decode here.
    if (channels == 0) return HresultText("finding a 16-bit pixel format", E_FAIL);
    // Samples are 16-bit words in the machine's order; the stride passed is w * 2 * channels bytes
    // and the buffer size is given in bytes, so a 100-pixel-wide RGB frame has a 600-byte stride.
    std::vector<std::uint16_t> samples(std::size_t{w} * ht * channels);
    hr = frame->CopyPixels(nullptr, w * 2 * channels, static_cast<UINT>(samples.size() * 2),
                           reinterpret_cast<BYTE*>(samples.data()));
    if (FAILED(hr)) return HresultText("decoding the pixels", hr);
    for (std::size_t i = 0; i < std::size_t{w} * ht; ++i) {
      const std::uint16_t* s = &samples[i * channels];
      // Grey is copied into r, g and b, and alpha stays opaque unless the frame has its own alpha
      // channel.
      std::uint16_t r = s[0], g = s[0], b = s[0], a = 0xFFFF;
      if (channels >= 3) g = s[1], b = s[2];
      if (channels == 2) a = s[1];
      if (channels == 4) a = s[3];
      // The tRNS colour is matched against the 16-bit samples before scaling, since two different
      // 16-bit colours can round to the same 8-bit one.
      if (h.transparency && channels == 1 && r == h.key[0]) a = 0;
      if (h.transparency && channels == 3 && r == h.key[0] && g == h.key[1] && b == h.key[2]) a = 0;
      unsigned char* out = &(*rgba)[i * 4];
      // Alpha goes through the same rounding: 0xFFFF gives 255 and 0 gives 0.
      out[0] = Scale16(r), out[1] = Scale16(g), out[2] = Scale16(b), out[3] = Scale16(a);
    }
    return {};
  }
  // Every depth of 8 bits or fewer, palettes included, goes through WIC's converter to 32bppRGBA,
  // whose bytes come R, G, B, A per pixel with a stride of w * 4.
  Com<IWICFormatConverter> converter;
  if (FAILED(hr = factory->CreateFormatConverter(&converter)) ||
      FAILED(hr = converter->Initialize(frame.p, GUID_WICPixelFormat32bppRGBA,
                                        WICBitmapDitherTypeNone, nullptr, 0.0,
                                        WICBitmapPaletteTypeCustom))) {
    return HresultText("converting to RGBA", hr);
  }
  hr = converter->CopyPixels(nullptr, w * 4, static_cast<UINT>(count), rgba->data());
  if (FAILED(hr)) return HresultText("decoding the pixels", hr);
  return {};
}

}  // namespace

std::shared_ptr<Image> LoadImage(const std::string& path, bool mid_handle, std::string* error) {
  const std::string file_path = SlashPath(path);
  // Every failure message starts with the path; error may be null, and then only nullptr is
  // returned.
  auto fail = [&](const std::string& what) -> std::shared_ptr<Image> {
    if (error) *error = file_path + ": " + what;
    return nullptr;
  };
  auto stream = ReadStream::Open(file_path);
  if (!stream) {
    // ReadStream says nothing of why; a second look tells a missing file from another kind.
    const DWORD attributes = GetFileAttributesW(Widen(file_path).c_str());
    // If the attributes cannot be read, the system's reason for that is reported; if they can, the
    // path names something that exists but did not open as a file.
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      return fail("cannot open: " + ErrorText(GetLastError()));
    }
    return fail("not a regular file");
  }
  // 64 << 20 is 67,108,864 bytes, and a file larger than that is refused before any of it is read.
  if (stream->Size() > (std::int64_t{64} << 20)) return fail("not a valid PNG image: too large");
  const std::string bytes = stream->Read(stream->Size());
  Header header;
  // The chunks are checked before WIC sees the bytes, and the header they fill tells Decode the
  // depth and the tRNS colour.
  if (std::string what = CheckChunks(bytes, &header); !what.empty()) return fail(what);
  std::vector<unsigned char> rgba;
  // Only bad_alloc is caught, thrown by the pixel buffers or the message strings of a very large
  // image.
  try {
    if (std::string what = Decode(bytes, header, &rgba); !what.empty()) return fail(what);
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  }

  auto image = std::make_shared<Image>();
  // Width and height are at most kMaxSide, so the int casts keep them whole.
  image->Width = static_cast<int>(header.width);
  image->Height = static_cast<int>(header.height);
  // The handle moves to the centre, in float: a 5-pixel-wide image gets a HandleX of 2.5.
  if (mid_handle) {
    image->HandleX = image->Width * 0.5f;
    image->HandleY = image->Height * 0.5f;
  }
  // Colour types 4 and 6 carry an alpha channel and have bit 4 set; a tRNS chunk gives the others
  // transparency.
  const bool has_alpha = (header.color_type & 4) || header.transparency;
  image->Pixels.resize(rgba.size() / 4);
  for (std::size_t i = 0; i < image->Pixels.size(); ++i) {
    const unsigned char* b = &rgba[4 * i];
    const std::uint32_t rgb = std::uint32_t{b[0]} << 16 | std::uint32_t{b[1]} << 8 | b[2];
    // Without alpha, pure black is made transparent and every other colour opaque: (0,0,0) becomes
    // 0x00000000 and (0,0,1) becomes 0xFF000001.
    const std::uint32_t alpha = has_alpha ? b[3] : (rgb == 0 ? 0 : 255);
    // Packed as alpha in the top byte, then red, green and blue; rgba.size() / 4 is width *
    // height.
    image->Pixels[i] = alpha << 24 | rgb;
  }
  return image;
}

}  // namespace platform
