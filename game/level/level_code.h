#pragma once

// A level passed around as text: its file's bytes in base64url without padding (RFC 4648,
// section 5), alone or as the part after "#level=" of a link to the game or the editor. A link
// is input from anyone, so every code is checked as a level file would be before it is played.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/level/level.h"

namespace game::level {

// The longest code: that of a level of kMostBytes bytes.
inline constexpr std::int64_t kMostCodeCharacters = (kMostBytes * 4 + 2) / 3;

// The code of a level's bytes, taken as they are.
std::string EncodeLevelCode(std::string_view bytes);

// The level's bytes from a code or a whole link ("https://.../#level=CODE",
// "editor.html#level=CODE"); white space around it is dropped. Nothing, with `problem` saying
// what is wrong, when the text is no base64url, is longer than the largest level's code, or its
// bytes are not a level the game's check accepts. Changes no game state and reports nothing
// itself.
std::optional<std::string> DecodeLevelCode(std::string_view text, std::string* problem);

}  // namespace game::level
