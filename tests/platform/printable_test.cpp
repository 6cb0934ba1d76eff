// Echoed arguments and paths: what would break a message's line or steer a terminal is written
// out, everything else stays as typed.

#include "platform/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Printable, EscapesWhatSteersTheTerminalAndKeepsTheRest) {
  const struct {
    const char* what;
    std::string text, shown;
  } cases[] = {
      {"plain", "levels/17.lvl", "levels/17.lvl"},
      {"Windows path keeps its backslashes", "C:\\Spiele\\17.lvl", "C:\\Spiele\\17.lvl"},
      {"UTF-8 letters", "Skerril\xC3\xA4\xC3\xB1/\xE2\x82\xAC.lvl",
       "Skerril\xC3\xA4\xC3\xB1/\xE2\x82\xAC.lvl"},
      {"four-byte character", "\xF0\x9F\x8E\xB2", "\xF0\x9F\x8E\xB2"},
      {"newline", "a\nb", "a\\nb"},
      {"carriage return and tab", "a\rb\tc", "a\\rb\\tc"},
      {"terminal escape sequence", "\x1b[2J\x1b]0;pwned\x07", "\\x1b[2J\\x1b]0;pwned\\x07"},
      {"NUL inside", std::string("a\0b", 3), "a\\x00b"},
      {"DEL", "a\x7f", "a\\x7f"},
      {"C1 control as UTF-8 (CSI)",
       "a\xC2\x9B"
       "2J",
       "a\\u009b2J"},
      {"line separator", "a\xE2\x80\xA8z", "a\\u2028z"},
      {"right-to-left override", "evil\xE2\x80\xAEgpj.lvl", "evil\\u202egpj.lvl"},
      {"lone C1 byte",
       "a\x9b"
       "2J",
       "a\\x9b2J"},
      {"stray continuation byte", "\x80", "\\x80"},
      {"overlong slash", "\xC0\xAF", "\\xc0\\xaf"},
      {"encoded surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80"},
      {"sequence cut at the end", "ab\xE2\x82", "ab\\xe2\\x82"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(platform::Printable(c.text), c.shown);
  }
}

// most limits the input bytes kept, not the escaped output. For example, "\n\n\n\n" with most 2
// keeps two bytes, which become "\\n\\n", followed by "...". For "ab\xC3\xA4z" with most 3, the
// third byte falls inside the two-byte letter, so the cut moves back to 2, giving "ab...".
TEST(Printable, ShortenedTextIsCutBeforeAWholeCharacter) {
  const struct {
    const char* what;
    std::string text;
    std::size_t most;
    std::string shown;
  } cases[] = {
      {"short enough", "abc", 3, "abc"},
      {"cut", "abcdef", 3, "abc..."},
      {"cut inside a two-byte letter", "ab\xC3\xA4z", 3, "ab..."},
      {"cut after a two-byte letter", "ab\xC3\xA4z", 4, "ab\xC3\xA4..."},
      {"cut inside a four-byte character", "a\xF0\x9F\x8E\xB2z", 3, "a..."},
      {"control characters escaped after the cut", "\n\n\n\n", 2, "\\n\\n..."},
      // A run of stray continuation bytes is no character: the cut stays near where it was asked.
      {"stray continuation run", std::string(10, '\x80'), 8, "\\x80\\x80\\x80\\x80\\x80..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(platform::Printable(c.text, c.most), c.shown);
  }
}

}  // namespace
