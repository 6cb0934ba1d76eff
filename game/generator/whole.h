#pragma once

// Whole numbers as large as a difficulty's powers need (thousands of bits), for comparisons that
// must come out the same on every build, as no libm's logarithms promise.

#include <cstdint>
#include <vector>

namespace game::generator {

class Whole {
 public:
  explicit Whole(std::uint64_t v = 0) {
    while (v != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(v));
      v >>= 32;
    }
  }

  Whole& operator*=(std::uint64_t m) {
    // By the two halves of m: this * lo + (this * hi) << 32.
    Whole high = *this;
    Times(static_cast<std::uint32_t>(m));
    high.Times(static_cast<std::uint32_t>(m >> 32));
    if (!high.limbs_.empty()) high.limbs_.insert(high.limbs_.begin(), 0);
    Add(high);
    return *this;
  }

  Whole Power(std::uint64_t base, int exponent) const {
    Whole out = *this;
    for (int i = 0; i < exponent; ++i) out *= base;
    return out;
  }

  friend bool operator<(const Whole& a, const Whole& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size();
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i];
    }
    return false;
  }

 private:
  void Times(std::uint32_t m) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t v = std::uint64_t{limb} * m + carry;
      limb = static_cast<std::uint32_t>(v);
      carry = v >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    Trim();
  }
  void Add(const Whole& b) {
    if (limbs_.size() < b.limbs_.size()) limbs_.resize(b.limbs_.size(), 0);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      const std::uint64_t v =
          std::uint64_t{limbs_[i]} + (i < b.limbs_.size() ? b.limbs_[i] : 0) + carry;
      limbs_[i] = static_cast<std::uint32_t>(v);
      carry = v >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }
  void Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }

  std::vector<std::uint32_t> limbs_;  // least significant first, no leading zeros
};

// A difficulty figure, max(0, par * log10(candidates) - log10(solutions)) rounded to tenths, held
// to a number of tenths t on whole numbers: rounded, it is at least t when 20 times it is at least
// 2t - 1, that is when candidates^(20 par) >= solutions^20 * 10^(2t - 1); at most t when
// candidates^(20 par) < solutions^20 * 10^(2t + 1).
struct Odds {
  int Par = 0;
  std::uint64_t Candidates = 0, Solutions = 0;
};

inline bool FigureAtLeast(const Odds& o, int tenths) {
  if (tenths <= 0) return true;
  if (o.Candidates == 0 || o.Solutions == 0) return false;
  return !(Whole(1).Power(o.Candidates, 20 * o.Par) <
           Whole(1).Power(o.Solutions, 20).Power(10, 2 * tenths - 1));
}

inline bool FigureAtMost(const Odds& o, int tenths) {
  if (o.Candidates == 0 || o.Solutions == 0) return tenths >= 0;
  return Whole(1).Power(o.Candidates, 20 * o.Par) <
         Whole(1).Power(o.Solutions, 20).Power(10, 2 * tenths + 1);
}

// Whether b's odds, candidates^par / solutions, are above a's.
inline bool OddsRise(const Odds& a, const Odds& b) {
  return Whole(b.Solutions).Power(a.Candidates, a.Par) <
         Whole(a.Solutions).Power(b.Candidates, b.Par);
}

}  // namespace game::generator
