#pragma once

// What a player has done, kept across runs beside the level reached: the highest level reached,
// and per level the fewest commits it was left with, without hints and with them.
//
// The bytes, 32-bit little-endian signed integers: the version (1), the highest level reached,
// the count N of levels that follow, then N pairs (best without hints, best with hints) for
// levels 1 to N, -1 where there is none yet. Exactly 12 + 8 N bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

class Storage;

struct Records {
  static constexpr std::int32_t kVersion = 1;
  // Levels a records file may speak of; more is damage.
  static constexpr std::int32_t kMostLevels = 100000;
  static constexpr std::int32_t kNone = -1;

  struct Best {
    std::int32_t Plain = kNone;   // fewest commits without a hint
    std::int32_t Hinted = kNone;  // fewest with one
    bool operator==(const Best&) const = default;
  };

  std::int32_t Highest = 0;
  std::vector<Best> Levels;  // [n - 1] is level n

  // The level was reached: the highest rises to it.
  void Reached(std::int32_t level);
  // The level was left after that many commits; true when that is a new best.
  bool Left(std::int32_t level, std::int32_t commits, bool hinted);
  Best For(std::int32_t level) const;
  bool operator==(const Records&) const = default;
};

std::string EncodeRecords(const Records& records);
// Nothing, with the reason, when the bytes are not a records file of this version.
std::optional<Records> DecodeRecords(std::string_view bytes, std::string* problem);
// What every kept file of 32-bit values opens with (the records, the daily bests): at least its
// header's bytes, and its version first. The reason, in the words a message quotes, when not.
std::optional<std::string> WrongHeader(std::string_view bytes, std::size_t header_bytes,
                                       std::int32_t version);
// Two tabs' or two runs' records together: the higher highest level, the better of each best.
Records MergeRecords(const Records& a, const Records& b);

// Saves `records` through the storage together with what it keeps now, which another run in the
// same folder or another tab may have saved since this one read it: read, merged and written
// (not written where the merge changes nothing). Gives the records as kept, for the caller to go
// on from. Kept bytes that are damaged are left as they are and nothing is written: then it gives
// nothing, with the reason in *problem.
std::optional<Records> KeepRecords(Storage& storage, const Records& records, std::string* problem);

}  // namespace game
