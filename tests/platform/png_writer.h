/*
 * Builds a PNG file in memory one chunk at a time, so a test can produce exactly the bytes it
 * wants, whether they are well-formed or not. The byte buffer starts with the PNG signature from
 * its initializer, and the constructor appends IHDR. ImageData or Chunk then add the body chunks,
 * and Finish appends IEND and returns the bytes. Save writes any byte vector to disk unchanged.
 */
#pragma once

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace testing_png {

// Writes test PNGs byte by byte, so a test can make exactly the file it needs, sound or not.
class PngWriter {
 public:
  // Unfiltered rows of raw samples; each row gets its filter byte 0 here.
  PngWriter(int width, int height, int bit_depth, int color_type) {
    // IHDR holds width and height as big-endian 32-bit values, then bit depth and colour type,
    // then three zero bytes for compression, filter and interlace.
    std::vector<unsigned char> ihdr;
    Put32(ihdr, std::uint32_t(width));
    Put32(ihdr, std::uint32_t(height));
    ihdr.insert(ihdr.end(), {static_cast<unsigned char>(bit_depth),
                             static_cast<unsigned char>(color_type), 0, 0, 0});
    Chunk("IHDR", ihdr);
  }

  // The length field counts only the data. The CRC covers the type and the data but not the
  // length, which is why start is taken after the length is written.
  void Chunk(const char* type, const std::vector<unsigned char>& data) {
    Put32(bytes_, std::uint32_t(data.size()));
    const std::size_t start = bytes_.size();
    bytes_.insert(bytes_.end(), type, type + 4);
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    const uLong crc = crc32(0, bytes_.data() + start, uInt(bytes_.size() - start));
    Put32(bytes_, std::uint32_t(crc));
  }

  // Rows must already be packed to the bit depth. Each gets filter byte 0 ("none") before the
  // whole image is deflated into a single IDAT.
  void ImageData(const std::vector<std::vector<unsigned char>>& rows) {
    std::vector<unsigned char> raw;
    for (const auto& row : rows) {
      raw.push_back(0);
      raw.insert(raw.end(), row.begin(), row.end());
    }
    // compressBound gives the largest possible compressed size; compress then sets size to the
    // real length, and the buffer is trimmed to it.
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<unsigned char> packed(size);
    compress(packed.data(), &size, raw.data(), uLong(raw.size()));
    packed.resize(size);
    Chunk("IDAT", packed);
  }

  std::vector<unsigned char> Finish() {
    Chunk("IEND", {});
    return bytes_;
  }

  static void Save(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

 private:
  // Writes big-endian, as PNG requires. For example, 13 becomes 00 00 00 0D.
  static void Put32(std::vector<unsigned char>& out, std::uint32_t v) {
    out.insert(out.end(), {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                           static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)});
  }

  std::vector<unsigned char> bytes_ = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
};

}  // namespace testing_png
