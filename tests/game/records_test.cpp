// The records: their rules, their bytes, and the damaged files they refuse.

#include "game/records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game_fixture.h"

namespace {

using game::Records;
using game_test::LittleEndian;

// Plain and hinted bests are kept apart, and Left returns true only when the count beats that
// kind's best. After 7 plain, 9 plain fails, 4 hinted is the first hinted best, and 5 plain beats
// 7, giving Best{5, 4}.
TEST(Records, BestsAreTheFewestCommitsKeptApartWithAndWithoutHints) {
  Records r;
  r.Reached(3);
  r.Reached(2);
  EXPECT_EQ(r.Highest, 3);
  EXPECT_EQ(r.For(2), (Records::Best{}));
  EXPECT_TRUE(r.Left(2, 7, false));
  EXPECT_FALSE(r.Left(2, 9, false)) << "a worse count is no record";
  EXPECT_TRUE(r.Left(2, 4, true));
  EXPECT_TRUE(r.Left(2, 5, false));
  EXPECT_EQ(r.For(2), (Records::Best{5, 4}));
  // A level without lines is left without a commit: 0 is a count, not "none".
  EXPECT_TRUE(r.Left(1, 0, false));
  EXPECT_EQ(r.For(1).Plain, 0);
  // Levels 0 and kMostLevels + 1 are refused, so Left returns false for them.
  EXPECT_FALSE(r.Left(0, 1, false));
  EXPECT_FALSE(r.Left(Records::kMostLevels + 1, 1, false));
  // A negative level leaves Highest at its largest value so far.
  r.Reached(-4);
  EXPECT_EQ(r.Highest, 3);
}

TEST(Records, BytesRoundTripAndMergeTakesTheBetterOfEach) {
  Records a;
  a.Reached(5);
  a.Left(1, 3, false);
  a.Left(3, 6, true);
  std::string problem;
  const auto back = game::DecodeRecords(game::EncodeRecords(a), &problem);
  ASSERT_TRUE(back) << problem;
  EXPECT_EQ(*back, a);
  // Each value is a 4-byte little-endian word. An empty record is a 12-byte header (version 1,
  // highest 0, no levels).
  EXPECT_EQ(game::EncodeRecords(Records{}), LittleEndian({1, 0, 0}));

  Records b;
  b.Reached(2);
  b.Left(1, 2, false);
  b.Left(3, 8, true);
  b.Left(4, 9, false);
  // Highest takes the larger of the two, and each count takes the smaller. A kind with no count on
  // either side stays kNone, and the merge gives the same result in either order.
  const Records m = game::MergeRecords(a, b);
  EXPECT_EQ(m.Highest, 5);
  EXPECT_EQ(m.For(1), (Records::Best{2, Records::kNone}));
  EXPECT_EQ(m.For(3), (Records::Best{Records::kNone, 6}));
  EXPECT_EQ(m.For(4), (Records::Best{9, Records::kNone}));
  EXPECT_EQ(game::MergeRecords(b, a), m);
}

// Each level adds two 4-byte counts after the header. So {1, 1, 2, 3, 4} is 20 bytes against the
// 28 that 2 levels need, and {1, 1, 1, 3, -2} is one complete level whose second count, -2, is
// refused.
TEST(Records, DamagedBytesAreRefusedWithTheirReason) {
  const struct {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"empty", "", "it has 0 bytes, too few for its header (12)"},
      {"short header", LittleEndian({1, 2}), "too few for its header"},
      {"other version", LittleEndian({2, 1, 0}), "its version is 2, not 1"},
      {"negative highest", LittleEndian({1, -1, 0}), "its highest level, -1, is no level"},
      {"huge count", LittleEndian({1, 1, 1 << 30}), "it speaks of 1073741824 levels"},
      {"count beyond bytes", LittleEndian({1, 1, 2, 3, 4}), "it has 20 bytes where its 2 levels"},
      {"tail", LittleEndian({1, 1, 0}) + "x", "it has 13 bytes where its 0 levels need 12"},
      {"count below none", LittleEndian({1, 1, 1, 3, -2}), "level 1 has a count below -1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string problem;
    EXPECT_FALSE(game::DecodeRecords(c.bytes, &problem));
    // The reason only has to appear within the problem, so the message may carry more text around
    // it.
    EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
  }
}

}  // namespace
