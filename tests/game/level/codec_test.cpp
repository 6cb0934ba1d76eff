// One level, three forms: every shipped level and a table of hand-made edge cases go from bytes,
// text and code to a level and back unchanged, and what the game refuses is refused in every
// form with the same reason.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "game/level/level.h"
#include "game/level/level_code.h"

namespace {

namespace fs = std::filesystem;
namespace lvl = game::level;

// Lays each value out as four bytes, lowest first, going through uint32 so a negative value keeps
// its two's-complement bits: 1 gives 01 00 00 00 and -1 gives ff ff ff ff. Every case's counts and
// records are built this way.
std::string Ints(const std::vector<std::int32_t>& values) {
  std::string out;
  for (auto v : values) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int s = 0; s < 32; s += 8) out.push_back(static_cast<char>(u >> s));
  }
  return out;
}

// A header and n copies of one record.
std::string Repeated(std::vector<std::int32_t> header, std::size_t n,
                     const std::vector<std::int32_t>& record) {
  // An empty header adds records only, which lets a case append a second run of records after the
  // first, as MostLineTests does.
  std::string out = Ints(header);
  const std::string one = Ints(record);
  for (std::size_t i = 0; i < n; ++i) out += one;
  return out;
}

std::string ReadText(const fs::path& path) {
  // Read in binary mode, so the bytes handed to the codec are exactly the file's on every
  // platform.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const fs::path kLevelDir = fs::path(SKERRILAN_SOURCE_DIR) / "res" / "lvl";

// The name becomes the test's name, and an empty source skips the check against a level's text
// file.
struct Case {
  std::string name;
  std::string bytes;
  std::string source;  // the level's own text, for a shipped level
};
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

std::vector<Case> Shipped() {
  std::vector<Case> cases;
  // Counts up from 1.lvl and stops at the first number with no file, so a gap in the numbering
  // hides every level after it. Each n.lvl is paired with its n.txt.
  for (int n = 1; fs::exists(kLevelDir / (std::to_string(n) + ".lvl")); ++n) {
    const std::string stem = std::to_string(n);
    cases.push_back({"Shipped" + stem, ReadText(kLevelDir / (stem + ".lvl")),
                     ReadText(kLevelDir / (stem + ".txt"))});
  }
  return cases;
}

constexpr std::int32_t kMost = INT32_MAX, kLeast = INT32_MIN;
constexpr auto kMostRecords = static_cast<std::size_t>(lvl::kMostRecords);

// Sizes follow from the records: a start or an obstacle is four ints (16 bytes) and an end is two
// (8), after a 24-byte header of six counts. TrailingBytes announces one end, reads 3, 4 and keeps
// the four bytes after it as a tail. MostLineTests sets 10 starts against 9990 obstacles with no
// ends, 10 × 9990 = 99900 line tests, under the 100000 that OneLineTestTooMany passes. MostBytes
// pads an empty header to exactly kMostBytes.
std::vector<Case> EdgeCases() {
  return {
      {"Empty", Ints({0, 0, 0, 0, 0, 0}), ""},
      {"NegativeAndInertCounts", Ints({-2, 1, kLeast, 3, -1, kMost, 320, 320}), ""},
      {"LargestValues",
       Ints({1, 1, 1, 0, 0, 0, kLeast, kMost, kMost, kLeast, kMost, kLeast, kLeast, kMost, kLeast,
             kMost}),
       ""},
      {"TrailingBytes", Ints({0, 1, 0, 0, 0, 0, 3, 4}) + std::string("\x00\xff\x7f\x80", 4), ""},
      {"TrailingOnly", Ints({0, 0, 0, 0, 0, 0}) + std::string(33, '\xab'), ""},
      // At each limit, not over it.
      {"MostRecords", Repeated({0, 0, lvl::kMostRecords, 0, 0, 0}, kMostRecords, {1, 2, 3, 4}), ""},
      {"MostLineTests",
       Repeated({10, 0, 9'990, 0, 0, 0}, 10, {5, 5, 1, 1}) + Repeated({}, 9'990, {9, 9, 1, 1}), ""},
      {"MostBytes",
       Ints({0, 0, 0, 0, 0, 0}) + std::string(lvl::kMostBytes - lvl::kHeaderBytes, '\x01'), ""},
  };
}

std::vector<Case> AllCases() {
  std::vector<Case> all = Shipped();
  const std::vector<Case> edges = EdgeCases();
  all.insert(all.end(), edges.begin(), edges.end());
  return all;
}

class Codec : public ::testing::TestWithParam<Case> {};

TEST_P(Codec, BytesTextAndCodeEachGiveTheLevelBackUnchanged) {
  const Case& c = GetParam();
  lvl::Refusal why;
  const auto level = lvl::DecodeLevel(c.bytes, &why);
  ASSERT_TRUE(level) << why.Text;
  // Compared as whole strings, so negative counts and trailing bytes must come back exactly as
  // they were read.
  EXPECT_TRUE(lvl::EncodeLevel(*level) == c.bytes) << "bytes -> level -> bytes";

  // The text is checked both ways: parsing the dump must give an equal level, and dumping that
  // level again must give the same text.
  const std::string text = lvl::FormatLevelText(*level);
  lvl::Error e;
  const auto parsed = lvl::ParseLevelText(text, "dump.txt", &e);
  ASSERT_TRUE(parsed) << e.Message;
  EXPECT_EQ(*parsed, *level) << "text -> level";
  EXPECT_EQ(lvl::FormatLevelText(*parsed), text) << "text -> level -> text";

  // The code wraps the raw bytes. After decoding, the bytes go once more through the level codec
  // and back to a code, which must match.
  const std::string code = lvl::EncodeLevelCode(c.bytes);
  std::string problem;
  const auto decoded = lvl::DecodeLevelCode(code, &problem);
  ASSERT_TRUE(decoded) << problem;
  EXPECT_TRUE(*decoded == c.bytes) << "code -> bytes";
  EXPECT_EQ(lvl::EncodeLevelCode(lvl::EncodeLevel(*lvl::DecodeLevel(*decoded, &why))), code)
      << "code -> level -> code";

  // Only a shipped level has a source, and compiling it must give the level its .lvl file holds.
  if (!c.source.empty()) {
    const auto from_source = lvl::ParseLevelText(c.source, c.name + ".txt", &e);
    ASSERT_TRUE(from_source) << e.Message;
    EXPECT_EQ(*from_source, *level) << "the source is the level file";
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, Codec, ::testing::ValuesIn(AllCases()),
                         [](const auto& info) { return info.param.name; });

TEST(Codec, EveryLevelIsShipped) {
  // Shipped stops at the first missing number, so a lost file anywhere below 30 fails here.
  EXPECT_GE(Shipped().size(), 30u);
}

struct RefusedCase {
  const char* name;
  std::string bytes;
  lvl::Refusal::Kind why;
  const char* says;
};
void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name;
}

class Refused : public ::testing::TestWithParam<RefusedCase> {};

// The code of refused bytes is refused for the same reason, as a link from anyone must be.
TEST_P(Refused, AsBytesAndAsACodeForTheSameReason) {
  const RefusedCase& c = GetParam();
  lvl::Refusal why;
  EXPECT_FALSE(lvl::DecodeLevel(c.bytes, &why));
  EXPECT_EQ(why.Why, c.why);
  EXPECT_NE(why.Text.find(c.says), std::string::npos) << why.Text;
  std::string problem;
  EXPECT_FALSE(lvl::DecodeLevelCode(lvl::EncodeLevelCode(c.bytes), &problem));
  // The code of refused bytes can be refused in three ways. Empty bytes give an empty code. Bytes
  // within kMostBytes decode, and the code's message wraps the level's own reason word for word.
  // Longer bytes give a code refused by its length alone, so OneByteTooMany's 262145 bytes take
  // the last branch.
  if (c.bytes.empty()) {
    EXPECT_EQ(problem, "the level code is empty");
  } else if (static_cast<std::int64_t>(c.bytes.size()) <= lvl::kMostBytes) {
    EXPECT_EQ(problem, "the code holds no level the game can play: " + why.Text);
  } else {
    EXPECT_NE(problem.find("characters long, more than the"), std::string::npos) << problem;
  }
}

// LastRecordCut needs 24 + 8 + 16 = 48 bytes but has 11 × 4 = 44, and HugeCounts needs 24 +
// 2147483647 × (16 + 8 + 16) = 85899345904. OneRecordTooMany holds all 10001 of its ends, so only
// the record limit refuses it. OneLineTestTooMany counts 100 starts × (1000 obstacles + 1 end) =
// 100100.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refused,
    ::testing::Values(
        RefusedCase{"NoCounts", "", lvl::Refusal::Kind::kTruncated, "it has 0 bytes, too short"},
        RefusedCase{"HalfTheCounts", Ints({1, 1, 0}), lvl::Refusal::Kind::kTruncated,
                    "it has 12 bytes"},
        RefusedCase{"LastRecordCut", Ints({0, 1, 1, 0, 0, 0, 5, 5, 1, 1, 1}),
                    lvl::Refusal::Kind::kTruncated, "which need 48 bytes, but it has 44"},
        // Counts far past the limits in a level shorter than they need: broken, as it always was.
        RefusedCase{"HugeCounts", Ints({kMost, kMost, kMost, 0, 0, 0}),
                    lvl::Refusal::Kind::kTruncated, "need 85899345904 bytes, but it has 24"},
        RefusedCase{"OneRecordTooMany",
                    Repeated({0, lvl::kMostRecords + 1, 0, 0, 0, 0}, kMostRecords + 1, {1, 1}),
                    lvl::Refusal::Kind::kTooLarge,
                    "announce 10001 records (0 starts, 10001 ends and 0 obstacles), more than the "
                    "10000 a level may hold"},
        RefusedCase{"OneLineTestTooMany",
                    Repeated({100, 1, 1'000, 0, 0, 0}, 100, {1, 1, 1, 1}) + Ints({2, 2}) +
                        Repeated({}, 1'000, {3, 3, 3, 3}),
                    lvl::Refusal::Kind::kTooLarge,
                    "its 100 starts against 1000 obstacles and 1 end make 100100 line tests a "
                    "frame, more than the 100000"},
        RefusedCase{
            "OneByteTooMany",
            Ints({0, 0, 0, 0, 0, 0}) + std::string(lvl::kMostBytes - lvl::kHeaderBytes + 1, 'x'),
            lvl::Refusal::Kind::kTooLarge, "it has 262145 bytes, more than the 262144"}),
    [](const auto& info) { return std::string(info.param.name); });

// The text is held to the same limits, and says on which line a level grew too large.
TEST(LevelText, IsHeldToTheLimits) {
  std::string ends;
  for (std::size_t i = 0; i <= kMostRecords; ++i) ends += "end 1 1\n";
  lvl::Error e;
  EXPECT_FALSE(lvl::ParseLevelText(ends, "big.txt", &e));
  EXPECT_EQ(e.Message,
            "big.txt:10001: a level may hold no more than 10000 records (starts, ends "
            "and obstacles together)");

  // 101 starts against 990 obstacles make 99990 line tests. One more obstacle makes 101 × 991 =
  // 100091, refused with the file named but no line.
  std::string lines;
  for (int i = 0; i < 101; ++i) lines += "start 1 1 1 1\n";
  for (int i = 0; i < 990; ++i) lines += "obstacle 5 5 1 1\n";
  EXPECT_TRUE(lvl::ParseLevelText(lines, "wide.txt", &e)) << "99990 tests a frame are allowed";
  lines += "obstacle 5 5 1 1\n";
  EXPECT_FALSE(lvl::ParseLevelText(lines, "wide.txt", &e));
  EXPECT_EQ(e.Message,
            "wide.txt: its 101 starts against 991 obstacles and 0 ends make 100091 line tests a "
            "frame, more than the 100000 a level may take");

  std::string tail = "trailing";
  for (std::int64_t i = 0; i < lvl::kMostBytes - lvl::kHeaderBytes; ++i) tail += " 00";
  EXPECT_TRUE(lvl::ParseLevelText(tail + "\n", "tail.txt", &e)) << e.Message;
  EXPECT_FALSE(lvl::ParseLevelText(tail + "\ntrailing 00\n", "tail.txt", &e));
  EXPECT_EQ(e.Message, "tail.txt:2: it has 262145 bytes, more than the 262144 a level may have");
}

}  // namespace
