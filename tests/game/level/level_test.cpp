// The text format and the level file codec: every level file must survive dump and compile
// byte for byte, and bad input must be refused with the file and line named.

#include <gtest/gtest.h>

#include <algorithm>

#include <climits>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "game/level/level.h"

namespace {

std::string Bytes(const std::vector<std::int32_t>& values,
                  const std::vector<std::uint8_t>& extra = {}) {
  std::string out;
  for (auto v : values) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int s = 0; s < 32; s += 8) out.push_back(static_cast<char>(u >> s));
  }
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

struct RoundTripCase {
  const char* name;
  std::string bytes;
};
void PrintTo(const RoundTripCase& c, std::ostream* os) {
  *os << c.name;
}

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, DumpThenCompileGivesTheSameBytes) {
  const auto& bytes = GetParam().bytes;
  game::level::Refusal why;
  const auto level = game::level::DecodeLevel(bytes, &why);
  ASSERT_TRUE(level) << why.Text;
  game::level::Error e;
  const std::string text = game::level::FormatLevelText(*level);
  const auto again = game::level::ParseLevelText(text, "in.txt", &e);
  ASSERT_TRUE(again) << e.Message << "\n" << text;
  EXPECT_EQ(game::level::EncodeLevel(*again), bytes) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Levels, RoundTrip,
    ::testing::Values(
        RoundTripCase{"Plain", Bytes({1, 1, 1, 0, 0, 0, 100, 100, 1, 1, 200, 200, 5, 6, 7, 8})},
        RoundTripCase{"Empty", Bytes({0, 0, 0, 0, 0, 0})},
        // A negative count reads no records: the ends follow the header directly.
        RoundTripCase{"NegativeStartCount", Bytes({-3, 1, 0, 0, 0, 0, 200, 200})},
        RoundTripCase{"AllCountsNegative", Bytes({INT32_MIN, -1, -7, -2, -9, INT32_MIN})},
        RoundTripCase{"InertCounts", Bytes({1, 0, 0, 4, 2000000000, 1, 50, 60, -1, 2})},
        RoundTripCase{"ExtremeValues", Bytes({1, 1, 1, 0, 0, 0, INT32_MIN, INT32_MAX, 0, -2, -640,
                                              99999, INT32_MAX, 0, -5, INT32_MIN})},
        RoundTripCase{"TrailingBytes", Bytes({0, 1, 0, 0, 0, 0, 3, 4},
                                             {0x00, 0xff, 0x10, 0x7f, 1,  2,  3,  4,  5,  6,   7,
                                              8,    9,    10,   11,   12, 13, 14, 15, 16, 0xab})},
        RoundTripCase{"OneTrailingByte", Bytes({0, 0, 0, 0, 0, 0}, {0x2a})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LevelText, CompilesTheLevelOfTheFileFormatExample) {
  game::level::Error e;
  const auto level = game::level::ParseLevelText(
      "# one line\n\nstart 100 100 1 1   # the pointer starts here\r\nend 200 200\n", "x.txt", &e);
  ASSERT_TRUE(level) << e.Message;
  EXPECT_EQ(game::level::EncodeLevel(*level), Bytes({1, 1, 0, 0, 0, 0, 100, 100, 1, 1, 200, 200}));
}

TEST(LevelText, RecordsOfEachKindKeepTheirOrderWhenKindsInterleave) {
  game::level::Error e;
  const auto level = game::level::ParseLevelText(
      "end 1 2\nstart 3 4 5 6\nobstacle 7 8 9 10\nend 11 12\nstart 13 14 15 16\n", "x.txt", &e);
  ASSERT_TRUE(level) << e.Message;
  EXPECT_EQ(game::level::EncodeLevel(*level),
            Bytes({2, 2, 1, 0, 0, 0, 3, 4, 5, 6, 13, 14, 15, 16, 1, 2, 11, 12, 7, 8, 9, 10}));
}

struct BadText {
  const char* name;
  const char* text;
  const char* where;  // expected "file:line: " prefix
  const char* says;   // part of the message
};
void PrintTo(const BadText& c, std::ostream* os) {
  *os << c.name;
}

class BadTextIsRefused : public ::testing::TestWithParam<BadText> {};

TEST(BadText, ALongWordIsShownCut) {
  game::level::Error e;
  EXPECT_FALSE(
      game::level::ParseLevelText("end 1 " + std::string(5000, '7') + "x\n", "lvl.txt", &e));
  EXPECT_NE(e.Message.find("'" + std::string(40, '7') + "...'"), std::string::npos) << e.Message;
  EXPECT_LT(e.Message.size(), 200u);
}

// A file name reaches the message as a word does: written out, so the message stays one line and
// a name cannot steer the terminal; the three kinds of refusal each name the file.
TEST(BadText, NamesTheFileOnOneLineWithoutItsControlCharacters) {
  std::string many_tests;  // more line tests than a level may have, from its counts
  for (int i = 0; i < 317; ++i) many_tests += "start 1 1 1 1\nobstacle 5 5 1 1\n";
  const struct {
    const char* name;
    std::string text;
    const char* shown;
  } cases[] = {
      {"two\nlines.txt", "end 1\n", "two\\nlines.txt:1: "},
      {"\x1b]0;owned\x07.txt", "portal 1 2\n", "\\x1b]0;owned\\x07.txt:1: "},
      {"tab\tand\rreturn.txt", many_tests, "tab\\tand\\rreturn.txt: "},
      {"C:\\levels\\x.txt", "trailing " + std::string(300000, 'f') + "\n", "C:\\levels\\x.txt:1: "},
  };
  for (const auto& c : cases) {
    game::level::Error e;
    EXPECT_FALSE(game::level::ParseLevelText(c.text, c.name, &e));
    EXPECT_EQ(e.Message.rfind(c.shown, 0), 0u) << e.Message;
    EXPECT_EQ(std::count_if(e.Message.begin(), e.Message.end(),
                            [](char ch) { return static_cast<unsigned char>(ch) < 0x20; }),
              0)
        << e.Message;
  }
}

TEST_P(BadTextIsRefused, WithFileAndLine) {
  game::level::Error e;
  EXPECT_FALSE(game::level::ParseLevelText(GetParam().text, "lvl.txt", &e));
  EXPECT_EQ(e.Message.rfind(GetParam().where, 0), 0u) << e.Message;
  EXPECT_NE(e.Message.find(GetParam().says), std::string::npos) << e.Message;
}

INSTANTIATE_TEST_SUITE_P(
    Errors, BadTextIsRefused,
    ::testing::Values(
        BadText{"UnknownRecord", "start 1 2 1 1\nportal 3 4\n", "lvl.txt:2: ", "unknown record"},
        BadText{"TooFewNumbers", "# c\nstart 1 2 1\n", "lvl.txt:2: ", "takes 4 numbers, got 3"},
        BadText{"TooManyNumbers", "end 1 2 3\n", "lvl.txt:1: ", "takes 2 numbers"},
        BadText{"NotANumber", "\n\nobstacle 1 2 x3 4\n", "lvl.txt:3: ", "not a whole number"},
        BadText{"Fraction", "end 1.5 2\n", "lvl.txt:1: ", "not a whole number"},
        BadText{"OutOfRange", "end 2147483648 0\n", "lvl.txt:1: ", "32-bit"},
        BadText{"FarOutOfRange", "end -99999999999999999999 0\n", "lvl.txt:1: ", "32-bit"},
        BadText{"BadHex", "trailing 0g\n", "lvl.txt:1: ", "hex"},
        BadText{"HexTooLong", "trailing 123\n", "lvl.txt:1: ", "hex"},
        BadText{"EmptyTrailing", "trailing\n", "lvl.txt:1: ", "at least one byte"},
        BadText{"SecondCounts", "counts 0 0 0 0 0 0\ncounts 0 0 0 0 0 0\n",
                "lvl.txt:2: ", "line 1"},
        // The counts line is named, since that is where the disagreement is stated.
        BadText{"CountsDisagree", "start 1 1 1 1\ncounts 2 0 0 0 0 0\nend 5 5\n",
                "lvl.txt:2: ", "2 start records but the file has 1"},
        BadText{"NegativeCountWithRecords", "counts 0 -1 0 0 0 0\nend 5 5\n",
                "lvl.txt:1: ", "end records"},
        // What a word holds reaches the terminal written out, on the message's one line.
        BadText{"ControlCharactersInAWord", "end 1 2\x1b]0;owned\x07\r\n",
                "lvl.txt:1: ", "'2\\x1b]0;owned\\x07' is not a whole number"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Truncated {
  const char* name;
  std::string bytes;
  const char* says;
};
void PrintTo(const Truncated& c, std::ostream* os) {
  *os << c.name;
}

class TruncatedFile : public ::testing::TestWithParam<Truncated> {};

// The level tool names the file before the reason (tests/tools/level_tool_test.cpp).
TEST_P(TruncatedFile, IsReportedNotRead) {
  game::level::Refusal why;
  EXPECT_FALSE(game::level::DecodeLevel(GetParam().bytes, &why));
  EXPECT_EQ(why.Why, game::level::Refusal::Kind::kTruncated) << why.Text;
  EXPECT_NE(why.Text.find(GetParam().says), std::string::npos) << why.Text;
}

INSTANTIATE_TEST_SUITE_P(
    Files, TruncatedFile,
    ::testing::Values(
        Truncated{"NoBytes", {}, "0 bytes"},
        Truncated{"HalfHeader", std::string("\1\0\0\0\1\0\0\0\0\0", 10), "10 bytes"},
        // Worded as the game words it.
        Truncated{"RecordCutShort", Bytes({1, 1, 0, 0, 0, 0, 100, 100, 1, 1, 200}),
                  "need 48 bytes, but it has 44"},
        // A huge count must be refused from the file size, never by allocating for it.
        Truncated{"HugeCount", Bytes({2000000000, 0, 0, 0, 0, 0, 1, 2, 3, 4}),
                  "need 32000000024 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
