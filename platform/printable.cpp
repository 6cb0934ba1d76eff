// Escaping for messages that echo what a player typed or named.
#include "platform/printable.h"

#include <cstdint>

namespace platform {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendHexByte(std::string& out, unsigned char b) {
  out += "\\x";
  out += kHex[b >> 4];
  out += kHex[b & 15];
}

void AppendCodePoint(std::string& out, std::uint32_t c) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[c >> shift & 15];
}

// The length of the well-formed UTF-8 sequence at text[i] and its code point; 0 when the bytes
// there are no such sequence (a stray continuation, an overlong form, a surrogate, a cut).
std::size_t Utf8At(std::string_view text, std::size_t i, std::uint32_t* code_point) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char lead = b(0);
  std::size_t n = 0;
  std::uint32_t c = 0, least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2, c = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3, c = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4, c = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - i < n) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    c = c << 6 | (b(k) & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  *code_point = c;
  return n;
}

bool SteersText(std::uint32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    if (b < 0x80) {
      if (b == '\n') {
        out += "\\n";
      } else if (b == '\r') {
        out += "\\r";
      } else if (b == '\t') {
        out += "\\t";
      } else {
        AppendHexByte(out, b);
      }
      ++i;
      continue;
    }
    std::uint32_t c = 0;
    const std::size_t n = Utf8At(text, i, &c);
    if (n == 0) {
      AppendHexByte(out, b);
      ++i;
    } else if (SteersText(c)) {
      AppendCodePoint(out, c);
      i += n;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string Printable(std::string_view text, std::size_t most) {
  if (text.size() <= most) return Printable(text);
  std::size_t cut = most;
  // Back to the start of the character the cut falls in, so that it shows whole or not at all; a
  // character is at most four bytes, whatever run of stray continuation bytes the text holds.
  for (int k = 0; k < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++k) {
    --cut;
  }
  return Printable(text.substr(0, cut)) + "...";
}

}  // namespace platform
