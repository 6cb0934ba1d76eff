// Levels as codes and links: the base64url text a link carries, back to a level's bytes, and
// everything a link from anyone can hold instead refused with a reason, before any state changes.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "game/files.h"
#include "game/level/level_code.h"
#include "game/model.h"
#include "game_fixture.h"

namespace {

using game_test::LittleEndian;

// A byte string and the code it must encode to.
struct EncodeCase {
  std::string bytes;
  const char* code;
};

class EncodeLevelCode : public ::testing::TestWithParam<EncodeCase> {};

// The test vectors of RFC 4648 without their padding, and the two characters where base64url
// differs from base64 ('+' and '/' there, '-' and '_' here).
TEST_P(EncodeLevelCode, GivesBase64UrlWithoutPaddingAndDecodesBack) {
  const EncodeCase& c = GetParam();
  EXPECT_EQ(game::level::EncodeLevelCode(c.bytes), c.code);
}

// Each three bytes become four characters, and a shorter end becomes two or three characters with
// no padding. For example, 'f' is 0x66 = 011001|10, giving 25 ('Z') and 100000 = 32 ('g'). For
// 0xfb 0xff the six-bit groups are 62, 63 and 60, which base64url writes as '-', '_' and '8'.
INSTANTIATE_TEST_SUITE_P(
    Vectors, EncodeLevelCode,
    ::testing::Values(EncodeCase{"", ""}, EncodeCase{"f", "Zg"}, EncodeCase{"fo", "Zm8"},
                      EncodeCase{"foo", "Zm9v"}, EncodeCase{"foob", "Zm9vYg"},
                      EncodeCase{"fooba", "Zm9vYmE"}, EncodeCase{"foobar", "Zm9vYmFy"},
                      EncodeCase{"\xfb\xff", "-_8"}, EncodeCase{std::string("\0\0\0", 3), "AAAA"}));

// One start at (100, 100) with factors (1, 1), one end at (200, 200): 48 bytes.
const std::string kLevel = LittleEndian({1, 1, 0, 0, 0, 0, 100, 100, 1, 1, 200, 200});
// The 48 bytes give a 64-character code, which the cases below cut and extend.
const std::string kCode = game::level::EncodeLevelCode(kLevel);

// An empty bytes field means the text must be refused, with the problem containing the given part.
struct DecodeCase {
  const char* name;
  std::string text;
  std::string bytes;    // the level, when the text holds one
  const char* problem;  // a part of the reason, when it does not
};

// The fixture supplies the state and input that each case checks afterwards.
class DecodeLevelCode : public game_test::GameDir,
                        public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(DecodeLevelCode, GivesTheLevelOrSaysWhatIsWrongAndChangesNothing) {
  const DecodeCase& c = GetParam();
  std::string problem;
  ::testing::internal::CaptureStderr();
  // Stderr is captured to check that decoding prints nothing, since the reason reaches the caller
  // only through problem.
  const auto bytes = game::level::DecodeLevelCode(c.text, &problem);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the caller reports";
  if (c.bytes.empty()) {
    EXPECT_FALSE(bytes.has_value());
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
  } else {
    ASSERT_TRUE(bytes.has_value()) << problem;
    EXPECT_EQ(*bytes, c.bytes);
  }
  // Whatever the text, the game state and input are left as they started, because decoding a code
  // installs nothing.
  EXPECT_TRUE(state.Starts.empty());
  EXPECT_EQ(state.DoneLines, nullptr);
  EXPECT_TRUE(input.Calls().empty());
}

const std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
const std::string kInert = LittleEndian({-2, 1, 0, 3, 0, 0, 320, 320}) + "\x00\xff";
// No records, and a tail up to the most bytes a level may have.
const std::string kLargest =
    LittleEndian({0, 0, 0, 0, 0, 0}) +
    std::string(static_cast<std::size_t>(game::level::kMostBytes - game::level::kHeaderBytes), 'x');
// Holds 10001 starts of 16 bytes each, all present, so the refusal comes from the record limit and
// not from a truncated file.
const std::string kTooMany =
    LittleEndian({game::level::kMostRecords + 1, 0, 0, 0, 0, 0}) +
    std::string(static_cast<std::size_t>(16 * (game::level::kMostRecords + 1)), '\1');

// A link is read from its '#level=' on, and space around the text is dropped. With no fragment at
// all, the whole text is read as a code, so the ':' of 'http:' is the first bad character, at 5.
// 'Zh' leaves the spare bits of 'h' (33, 100001) set where 'g' would leave them clear. Sixty
// characters of kCode carry 60 × 6 / 8 = 45 of the 48 bytes needed, and 349526 is ceil(262144 × 4
// / 3).
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeLevelCode,
    ::testing::Values(
        DecodeCase{"Code", kCode, kLevel, ""},
        DecodeCase{"LinkToTheGame", "https://example.org/skerrilan/#level=" + kCode, kLevel, ""},
        DecodeCase{"LinkToTheEditor", "editor.html#level=" + kCode, kLevel, ""},
        DecodeCase{"PastedWithSpaceAround", " \t" + kCode + "\r\n", kLevel, ""},
        DecodeCase{"NegativeCountsAndTrailingBytes", game::level::EncodeLevelCode(kInert), kInert,
                   ""},
        DecodeCase{"Empty", "", "", "empty"},
        DecodeCase{"LinkWithoutCode", "http://localhost:8640/#level=", "", "empty"},
        DecodeCase{"LinkWithAnotherFragment", "http://localhost:8640/#top", "", "#level="},
        DecodeCase{"LinkWithoutFragment", "http://localhost:8640/", "", "':' at character 5"},
        DecodeCase{"PlainBase64", kCode.substr(0, 10) + "+/" + kCode.substr(12), "",
                   "'+' at character 11 is not base64url"},
        DecodeCase{"Padding", "Zg==", "", "without padding"},
        DecodeCase{"SpaceInside", kCode.substr(0, 8) + " " + kCode.substr(8), "",
                   "byte 0x20 at character 9"},
        DecodeCase{"NonAscii", kCode.substr(0, 4) + "\xc3\xa9", "", "byte 0xc3 at character 5"},
        DecodeCase{"OneCharacterLeftOver", kCode + "A", "", "cannot be 65 characters long"},
        DecodeCase{"SpareBitsSet", "Zh", "", "last character 'h'"},
        DecodeCase{"TooShortForTheCounts", game::level::EncodeLevelCode(LittleEndian({1, 1, 0})),
                   "", "it has 12 bytes, too short for the six counts"},
        DecodeCase{"CountsThatDoNotFit",
                   game::level::EncodeLevelCode(LittleEndian({2, 0, 0, 0, 0, 0, 1, 1, 1, 1})), "",
                   "announce 2 starts, 0 ends and 0 obstacles, which need 56 bytes, but it has 40"},
        DecodeCase{"HugeCounts",
                   game::level::EncodeLevelCode(LittleEndian({kMost, kMost, kMost, 0, 0, 0})), "",
                   "need 85899345904 bytes, but it has 24"},
        DecodeCase{"CutLink", "https://example.org/#level=" + kCode.substr(0, 60), "",
                   "announce 1 start, 1 end and 0 obstacles, which need 48 bytes, but it has 45"},
        // Measured before a byte is decoded; the length is the largest level's code's and two.
        DecodeCase{"LongerThanTheLargestLevel",
                   std::string(static_cast<std::size_t>(game::level::kMostCodeCharacters) + 2, 'A'),
                   "", "is 349528 characters long, more than the 349526 of the largest level"},
        DecodeCase{"TheLargestLevel", game::level::EncodeLevelCode(kLargest), kLargest, ""},
        DecodeCase{"MoreRecordsThanALevelMayHold", game::level::EncodeLevelCode(kTooMany), "",
                   "10001 records (10001 starts, 0 ends and 0 obstacles), more than the 10000"}),
    [](const auto& info) { return std::string(info.param.name); });

// Passing nullptr for the reason is allowed, and the result then says only whether a level was
// found.
TEST(DecodeLevelCode, MayBeAskedForTheLevelAloneWithoutTheReason) {
  EXPECT_EQ(game::level::DecodeLevelCode(kCode, nullptr), kLevel);
  EXPECT_FALSE(game::level::DecodeLevelCode("Zg==", nullptr).has_value());
}

}  // namespace
