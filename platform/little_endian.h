#pragma once

// The files' one number format: 32-bit signed two's complement, least significant byte first.

#include <cstdint>

namespace platform {

inline constexpr int kIntBytes = 4;

// The value of the 4 bytes at bytes.
template <typename Byte>
constexpr std::int32_t GetLittleEndian(const Byte* bytes) {
  std::uint32_t u = 0;
  for (int i = kIntBytes - 1; i >= 0; --i) u = u << 8 | static_cast<unsigned char>(bytes[i]);
  return static_cast<std::int32_t>(u);
}

// Writes the value's 4 bytes to out.
template <typename Byte>
constexpr void PutLittleEndian(std::int32_t value, Byte* out) {
  const auto u = static_cast<std::uint32_t>(value);
  for (int i = 0; i < kIntBytes; ++i) out[i] = static_cast<Byte>(u >> (8 * i) & 0xFF);
}

// Appends the value's 4 bytes to a byte container (std::string, std::vector).
template <typename Bytes>
void AppendLittleEndian(Bytes& out, std::int32_t value) {
  using Byte = typename Bytes::value_type;
  Byte b[kIntBytes];
  PutLittleEndian(value, b);
  out.insert(out.end(), b, b + kIntBytes);
}

}  // namespace platform
