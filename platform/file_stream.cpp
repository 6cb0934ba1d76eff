// Reading an open stream and collecting a write's bytes are plain stdio on every system; each
// back end brings only ReadStream::Open and WriteStream::Close.

#include "platform/file_stream.h"

#include <algorithm>

#include "platform/little_endian.h"

namespace platform {

ReadStream::~ReadStream() {
  std::fclose(file_);
}

std::int32_t ReadStream::ReadInt() {
  unsigned char b[kIntBytes];
  if (failed_ || std::fread(b, 1, kIntBytes, file_) != kIntBytes) {
    failed_ = true;
    return 0;
  }
  offset_ += kIntBytes;
  return GetLittleEndian(b);
}

std::string ReadStream::Read(std::int64_t count) {
  std::string out;
  // Grown as the bytes arrive, never sized by count alone: the file may be shorter than asked,
  // or grow and shrink while it is read.
  out.reserve(static_cast<std::size_t>(
      std::clamp<std::int64_t>(std::min(count, Remaining()), 0, std::int64_t{1} << 20)));
  char buffer[1 << 14];
  while (count > static_cast<std::int64_t>(out.size())) {
    const auto want = static_cast<std::size_t>(
        std::min<std::int64_t>(count - static_cast<std::int64_t>(out.size()), sizeof buffer));
    const std::size_t n = std::fread(buffer, 1, want, file_);
    out.append(buffer, n);
    offset_ += static_cast<std::int64_t>(n);
    if (n < want) break;
  }
  if (std::ferror(file_)) failed_ = true;
  return out;
}

void WriteStream::WriteInt(std::int32_t value) {
  AppendLittleEndian(bytes_, value);
}

}  // namespace platform
