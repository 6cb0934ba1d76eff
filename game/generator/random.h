#pragma once

// The generator's own random numbers: SplitMix64 and an unbiased range by rejection, so that the
// same seed gives the same numbers with every compiler and standard library.

#include <cstdint>

namespace game::generator {

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  // A whole number from lo to hi, both included, each equally likely: draws that fall in the
  // last, incomplete run of the range are drawn again.
  std::int64_t Range(std::int64_t lo, std::int64_t hi) {
    if (hi <= lo) return lo;
    const std::uint64_t span = static_cast<std::uint64_t>(hi - lo) + 1;
    const std::uint64_t limit = span == 0 ? 0 : (0 - span) % span;  // 2^64 mod span
    std::uint64_t v = Next();
    while (v < limit) v = Next();
    return lo + static_cast<std::int64_t>(v % span);
  }

  // True with probability num / den.
  bool Chance(std::int64_t num, std::int64_t den) { return Range(0, den - 1) < num; }

 private:
  std::uint64_t state_;
};

}  // namespace game::generator
