#pragma once

// The built-in 8 x 16 font, codes 32 to 127.

#include <array>
#include <cstdint>

namespace platform::font {

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 16;
constexpr int kFirstCode = 32;
constexpr int kLastCode = 127;
constexpr float kAdvance = 8.0f;

// One glyph, top row first; bit 7 of a row is its leftmost pixel. A set bit is opaque white, a
// clear one transparent.
using GlyphRows = std::array<std::uint8_t, kGlyphHeight>;

// The glyph for a character code, or nullptr for codes outside kFirstCode..kLastCode, which are
// neither drawn nor advanced over.
const GlyphRows* Glyph(int code);

}  // namespace platform::font
