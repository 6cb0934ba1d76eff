// Text from outside the game (an argument, a path) made safe to echo in a one-line message.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// `text` with every character that would break the message's line or steer a terminal written
// out as an escape: newline, carriage return and tab as \n, \r, \t; other control bytes, DEL and
// bytes that are no UTF-8 as \xHH; the C1 controls, the line and paragraph separators and the
// bidirectional overrides as \uHHHH. Printable text, UTF-8 letters and backslashes stay as they
// are, so a Windows path reads as itself.
std::string Printable(std::string_view text);

// Printable(text) with at most `most` of text's bytes shown, cut before a whole character, and
// "..." after the cut.
std::string Printable(std::string_view text, std::size_t most);

}  // namespace platform
