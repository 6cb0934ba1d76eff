#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>

#include "game/model.h"
#include "game/rules.h"
#include "reference_walk.h"

namespace {

using game::TVector;
using game_test::ReferenceHits;

// The same sampling for segments far too long to walk: only the samples near the rectangle's
// x-range are walked, one per double the sample number can take, and the walk checks that the
// samples on either side of it lie outside that range (the x of a sample only grows with i).
int WindowedReferenceHits(const TVector& a, const TVector& b, const TVector& p, const TVector& s) {
  TVector l = a.X < b.X ? a : b;
  TVector r = a.X < b.X ? b : a;
  if (l.X == r.X) l.X = static_cast<float>(static_cast<double>(l.X) + 0.1f);
  const double slope = (static_cast<double>(r.Y) - l.Y) / (static_cast<double>(r.X) - l.X);
  const double n = std::trunc(static_cast<double>(r.X) - l.X);
  const double left = p.X, right = static_cast<double>(p.X) + s.X;
  auto sx = [&](double i) { return std::trunc(l.X + i); };
  auto next = [](double i) { return i < 9007199254740992.0 ? i + 1 : std::nextafter(i, DBL_MAX); };
  auto prev = [](double i) { return i <= 9007199254740992.0 ? i - 1 : std::nextafter(i, 0.0); };
  double i = std::max(0.0, std::floor(left - l.X) - 2);
  while (i > 0 && sx(i) > left) i = prev(i);
  for (; i <= n && sx(i) < right; i = next(i)) {
    const double x = sx(i), y = std::trunc(l.Y + i * slope);
    if (x > left && x < right && y > p.Y && y < static_cast<double>(p.Y) + s.Y) return 1;
  }
  return 0;
}

std::string Describe(const TVector& a, const TVector& b, const TVector& p, const TVector& s) {
  std::ostringstream out;
  out.precision(9);
  out << "segment (" << a.X << ", " << a.Y << ") - (" << b.X << ", " << b.Y << "), rect at (" << p.X
      << ", " << p.Y << ") size (" << s.X << ", " << s.Y << ")";
  return out.str();
}

struct HitCase {
  const char* name;
  TVector a, b, p, s;
  int hits;
};

class LineHitsRectExamples : public ::testing::TestWithParam<HitCase> {};

TEST_P(LineHitsRectExamples, AgreeWithTheSampling) {
  const HitCase& c = GetParam();
  EXPECT_EQ(game::LineHitsRect(c.a, c.b, c.p, c.s), c.hits);
  EXPECT_EQ(ReferenceHits(c.a, c.b, c.p, c.s), c.hits);
}

const TVector kAt100{100, 100};
const TVector kSize50{50, 50};

INSTANTIATE_TEST_SUITE_P(
    Cases, LineHitsRectExamples,
    ::testing::Values(
        HitCase{"Across", {90, 120}, {160, 120}, kAt100, kSize50, 1},
        HitCase{"Backwards", {160, 120}, {90, 120}, kAt100, kSize50, 1},
        HitCase{"AlongTheTopBorder", {90, 100}, {160, 100}, kAt100, kSize50, 0},
        HitCase{"EndsOnTheLeftBorder", {80, 120}, {100, 120}, kAt100, kSize50, 0},
        HitCase{"StartsOnTheRightBorder", {150, 120}, {170, 120}, kAt100, kSize50, 0},
        HitCase{"VerticalThroughOnlyFreeEndTested", {120, 50}, {120, 300}, kAt100, kSize50, 0},
        HitCase{"VerticalFreeEndInside", {120, 50}, {120, 125}, kAt100, kSize50, 1},
        HitCase{"VerticalOnTheBorderMovedInByATenth", {100, 50}, {100, 125}, kAt100, kSize50, 0},
        HitCase{"SteepJumpsOver", {100, 50}, {101, 300}, {90, 150}, {20, 50}, 0},
        HitCase{"ZeroLengthInside", {120, 120}, {120, 120}, kAt100, kSize50, 1},
        HitCase{"ZeroWidth", {90, 120}, {160, 120}, kAt100, {0, 50}, 0},
        HitCase{"NegativeHeight", {90, 120}, {160, 120}, kAt100, {50, -50}, 0},
        HitCase{"NegativeCoordinates", {-50, -20}, {-10, -20}, {-40, -30}, {20, 20}, 1},
        // Truncation toward zero: -4.9 becomes -4, inside (-5, -3).
        HitCase{"VerticalAtNegativeX", {-5, 0}, {-5, -10}, {-5, -20}, {2, 30}, 1},
        // At i = 6 the product rounds to -790 before the sum, so sy = -328, inside. Fused into
        // one multiply-add the sum is taken unrounded and lands on -329, the border.
        HitCase{"ProductRoundedBeforeTheSum", {-46, 462}, {-28, -1908}, {-41, -329}, {2, 2}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

float RandomCoordinate(std::mt19937_64& rng, int range) {
  std::uniform_int_distribution<int> whole(-range, range);
  switch (rng() % 4) {
    case 0:  // a free end steered with a fractional factor product
      return static_cast<float>(whole(rng) + std::uniform_real_distribution<double>(-1, 1)(rng));
    case 1:  // near the rectangles, where samples land on borders
      return static_cast<float>(std::uniform_int_distribution<int>(-5, 60)(rng));
    default:
      return static_cast<float>(whole(rng));
  }
}

TEST(LineHitsRectRandom, AgreesWithTheSamplingOnShortSegments) {
  std::mt19937_64 rng(20261215);
  int hits = 0;
  const int count = 200000;
  for (int k = 0; k < count; ++k) {
    TVector a{RandomCoordinate(rng, 400), RandomCoordinate(rng, 400)};
    TVector b{RandomCoordinate(rng, 400), RandomCoordinate(rng, 400)};
    if (rng() % 6 == 0) b.X = a.X;                                  // vertical
    if (rng() % 6 == 0) b.X = a.X + static_cast<float>(rng() % 3);  // steep
    const TVector p{RandomCoordinate(rng, 200), RandomCoordinate(rng, 200)};
    const TVector s{static_cast<float>(std::uniform_int_distribution<int>(-3, 120)(rng)),
                    static_cast<float>(std::uniform_int_distribution<int>(-3, 120)(rng))};
    const int want = ReferenceHits(a, b, p, s);
    hits += want;
    ASSERT_EQ(game::LineHitsRect(a, b, p, s), want) << Describe(a, b, p, s);
  }
  // Both answers must be well represented for the agreement to mean something.
  EXPECT_GT(hits, count / 20);
  EXPECT_LT(hits, count - count / 20);
}

TEST(LineHitsRectRandom, AgreesWithTheSamplingOnFarFreeEnds) {
  std::mt19937_64 rng(7);
  int hits = 0;
  const int count = 100000;
  for (int k = 0; k < count; ++k) {
    // Ends up to 2^100 away, so the sample number runs past 2^53 and past 64 bits; the others
    // near the rectangle, so that the far segments do cross it.
    auto any = [&] {
      if (rng() % 2) return static_cast<float>(std::uniform_int_distribution<int>(80, 180)(rng));
      const double mag = std::ldexp(1.0, std::uniform_int_distribution<int>(0, 100)(rng));
      return static_cast<float>(std::uniform_real_distribution<double>(-mag, mag)(rng));
    };
    const TVector a{any(), any()};
    const TVector b{any(), any()};
    const TVector p{100, 100};
    const TVector s{static_cast<float>(rng() % 80), static_cast<float>(rng() % 80)};
    const int want = WindowedReferenceHits(a, b, p, s);
    hits += want;
    ASSERT_EQ(game::LineHitsRect(a, b, p, s), want) << Describe(a, b, p, s);
  }
  EXPECT_GT(hits, count / 20);
}

TEST(LineHitsRectRandom, WindowedReferenceAgreesWithTheFullWalk) {
  std::mt19937_64 rng(11);
  for (int k = 0; k < 5000; ++k) {
    const TVector a{RandomCoordinate(rng, 3000), RandomCoordinate(rng, 300)};
    const TVector b{RandomCoordinate(rng, 3000), RandomCoordinate(rng, 300)};
    const TVector p{RandomCoordinate(rng, 100), RandomCoordinate(rng, 100)};
    const TVector s{static_cast<float>(rng() % 100), static_cast<float>(rng() % 100)};
    ASSERT_EQ(WindowedReferenceHits(a, b, p, s), ReferenceHits(a, b, p, s)) << Describe(a, b, p, s);
  }
}

struct LongCase {
  const char* name;
  TVector a, b;
  int hits;
};

class LineHitsRectLong : public ::testing::TestWithParam<LongCase> {};

TEST_P(LineHitsRectLong, ABillionPixelsAndBeyond) {
  const LongCase& c = GetParam();
  EXPECT_EQ(game::LineHitsRect(c.a, c.b, kAt100, kSize50), c.hits);
  EXPECT_EQ(WindowedReferenceHits(c.a, c.b, kAt100, kSize50), c.hits);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineHitsRectLong,
    ::testing::Values(
        LongCase{"HorizontalThrough", {-1e9f, 120}, {1e9f, 120}, 1},
        LongCase{"HorizontalOnTheBorder", {-1e9f, 100}, {1e9f, 100}, 0},
        // Rises 4 over 2e9: 99 + 2.0000002 at x = 101 truncates to 101, inside.
        LongCase{"ShallowRiseReachesIn", {-1e9f, 99}, {1e9f, 103}, 1},
        // Rises 2 over 2e9: y is 100.0000001 across the rectangle, truncated onto its border.
        LongCase{"ShallowRiseStaysOnTheBorder", {-1e9f, 99}, {1e9f, 101}, 0},
        LongCase{"BeyondThirtyTwoBits", {-3e9f, 120}, {5e9f, 120}, 1},
        LongCase{"DiagonalFromFarAway", {-4e9f, -4e9f}, {4e9f, 4e9f}, 1},
        LongCase{"AllToTheRight", {200, 120}, {1e30f, 120}, 0},
        // Past 2^53 the sample numbers are whole doubles: near 2^54 every fourth one.
        LongCase{"PastTwoToThe53", {-18014398509481984.0f, 120}, {1e17f, 120}, 1},
        // Near 1e30 whole doubles are 2^47 apart, and no sample lands within the 50 pixels.
        LongCase{"SamplesTooSparseFarOut", {-1e30f, 120}, {1e30f, 120}, 0},
        LongCase{"InfiniteFreeEnd", {-1e9f, 120}, {INFINITY, 120}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineHitsRect, LeavesTheSegmentsVectorsAlone) {
  const TVector a{120, 50}, b{120, 125};
  ASSERT_EQ(game::LineHitsRect(a, b, kAt100, kSize50), 1);
  EXPECT_EQ(a.X, 120.0f);
  EXPECT_EQ(b.X, 120.0f);
}

struct RadiusCase {
  TVector point;
  int within;
};

class InRadius : public ::testing::TestWithParam<RadiusCase> {};

TEST_P(InRadius, NotStrict) {
  EXPECT_EQ(game::InRadius(GetParam().point, {100, 100}, 10.0f), GetParam().within);
}

INSTANTIATE_TEST_SUITE_P(Cases, InRadius,
                         ::testing::Values(RadiusCase{{106, 108}, 1}, RadiusCase{{107, 108}, 0},
                                           RadiusCase{{90, 100}, 1}, RadiusCase{{100, 89.9f}, 0},
                                           RadiusCase{{100, 100}, 1}));

}  // namespace
