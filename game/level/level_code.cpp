// Level codes: a level's bytes as base64url text, and back, checked as a level file is.

#include "game/level/level_code.h"

#include <array>
#include <cstdint>

#include "game/level/level.h"

namespace game::level {

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::string_view kLinkKey = "level=";

// Each character's six bits, or -1 for a character outside the alphabet.
constexpr std::array<int, 256> SixBits() {
  std::array<int, 256> bits{};
  bits.fill(-1);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    bits[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
  }
  return bits;
}
constexpr std::array<int, 256> kSixBits = SixBits();

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// How a character shows in a message: itself when printable, else its byte value.
std::string Shown(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 0x21 && u < 0x7F) return std::string("'") + c + "'";
  static constexpr char kHex[] = "0123456789abcdef";
  return std::string("byte 0x") + kHex[u >> 4] + kHex[u & 15];
}

std::optional<std::string> Base64Url(std::string_view code, std::string* problem) {
  for (std::size_t i = 0; i < code.size(); ++i) {
    if (kSixBits[static_cast<unsigned char>(code[i])] >= 0) continue;
    *problem = code[i] == '=' ? "'=' at character " + std::to_string(i + 1) +
                                    ": a level code is base64url without padding"
                              : Shown(code[i]) + " at character " + std::to_string(i + 1) +
                                    " is not base64url (A-Z, a-z, 0-9, '-' and '_')";
    return std::nullopt;
  }
  if (code.size() % 4 == 1) {
    *problem = "a base64url code cannot be " + std::to_string(code.size()) +
               " characters long: one is missing or left over";
    return std::nullopt;
  }
  std::string bytes;
  bytes.reserve(code.size() / 4 * 3 + 2);
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : code) {
    acc = acc << 6 | static_cast<std::uint32_t>(kSixBits[static_cast<unsigned char>(c)]);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<char>(acc >> bits & 0xFF));
    }
  }
  // The encoder leaves the last character's spare bits 0; others mean a changed code, which
  // would otherwise decode to the same level as the real one.
  if ((acc & ((1u << bits) - 1)) != 0) {
    *problem = "its last character " + Shown(code.back()) +
               " does not end a base64url code; it was cut or changed";
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

std::string EncodeLevelCode(std::string_view bytes) {
  std::string code;
  code.reserve((bytes.size() * 4 + 2) / 3);
  std::uint32_t acc = 0;
  int bits = 0;
  for (char b : bytes) {
    acc = acc << 8 | static_cast<unsigned char>(b);
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      code.push_back(kAlphabet[acc >> bits & 63]);
    }
  }
  if (bits > 0) code.push_back(kAlphabet[acc << (6 - bits) & 63]);
  return code;
}

std::optional<std::string> DecodeLevelCode(std::string_view text, std::string* problem) {
  std::string local;
  if (!problem) problem = &local;
  std::string_view code = Trimmed(text);
  if (const std::size_t hash = code.find('#'); hash != std::string_view::npos) {
    const std::string_view fragment = code.substr(hash + 1);
    if (!fragment.starts_with(kLinkKey)) {
      *problem = "the link has no \"#level=\" followed by a level code";
      return std::nullopt;
    }
    code = fragment.substr(kLinkKey.size());
  }
  if (code.empty()) {
    *problem = "the level code is empty";
    return std::nullopt;
  }
  // Measured before anything is decoded: a longer code holds more bytes than any level may.
  if (static_cast<std::int64_t>(code.size()) > kMostCodeCharacters) {
    *problem = "the level code is " + std::to_string(code.size()) +
               " characters long, more than the " + std::to_string(kMostCodeCharacters) +
               " of the largest level (" + std::to_string(kMostBytes) + " bytes)";
    return std::nullopt;
  }
  std::optional<std::string> bytes = Base64Url(code, problem);
  if (!bytes) return std::nullopt;
  Refusal refused;
  if (!DecodeLevel(*bytes, &refused)) {
    *problem = "the code holds no level the game can play: " + refused.Text;
    return std::nullopt;
  }
  return bytes;
}

}  // namespace game::level
