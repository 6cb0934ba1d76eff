// The records' rules and their bytes.

#include "game/records.h"

#include <algorithm>

#include "game/storage.h"
#include "platform/little_endian.h"

namespace game {

namespace {

// The header holds three 32-bit values (version, highest level, level count) and each level two
// more (plain best, hinted best), so three levels take 12 + 8 × 3 = 36 bytes.
constexpr std::size_t kHeaderBytes = 3 * platform::kIntBytes;
constexpr std::size_t kLevelBytes = 2 * platform::kIntBytes;

// Reached and Left ignore levels outside 1 to kMostLevels, so Levels never grows past kMostLevels
// entries through them.
bool InRange(std::int32_t level) {
  return level >= 1 && level <= Records::kMostLevels;
}

// The better of two bests, either of which may be none.
std::int32_t Better(std::int32_t a, std::int32_t b) {
  // kNone means no best yet, so the other value wins; otherwise the smaller count wins. For
  // example, Better(-1, 7) is 7 and Better(5, 7) is 5.
  if (a == Records::kNone) return b;
  if (b == Records::kNone) return a;
  return std::min(a, b);
}

}  // namespace

// Highest only rises; reaching a lower level leaves it as it is.
void Records::Reached(std::int32_t level) {
  if (InRange(level)) Highest = std::max(Highest, level);
}

// Levels grows on demand, padded with kNone entries. A tie with the old best is not a new one:
// with a best of 4, Left(level, 4, false) gives false and changes nothing.
bool Records::Left(std::int32_t level, std::int32_t commits, bool hinted) {
  if (!InRange(level) || commits < 0) return false;
  if (Levels.size() < static_cast<std::size_t>(level)) Levels.resize(level);
  std::int32_t& best = hinted ? Levels[level - 1].Hinted : Levels[level - 1].Plain;
  if (best != kNone && best <= commits) return false;
  best = commits;
  return true;
}

// Levels beyond what Levels holds give a Best with both counts kNone.
Records::Best Records::For(std::int32_t level) const {
  if (level < 1 || static_cast<std::size_t>(level) > Levels.size()) return {};
  return Levels[level - 1];
}

std::string EncodeRecords(const Records& records) {
  std::string bytes;
  platform::AppendLittleEndian(bytes, Records::kVersion);
  platform::AppendLittleEndian(bytes, records.Highest);
  platform::AppendLittleEndian(bytes, static_cast<std::int32_t>(records.Levels.size()));
  for (const auto& best : records.Levels) {
    platform::AppendLittleEndian(bytes, best.Plain);
    platform::AppendLittleEndian(bytes, best.Hinted);
  }
  return bytes;
}

// Only the length and the leading version are checked; the rest of the layout is the caller's to
// test.
std::optional<std::string> WrongHeader(std::string_view bytes, std::size_t header_bytes,
                                       std::int32_t version) {
  if (bytes.size() < header_bytes) {
    return "it has " + std::to_string(bytes.size()) + " bytes, too few for its header (" +
           std::to_string(header_bytes) + ")";
  }
  const std::int32_t found = platform::GetLittleEndian(bytes.data());
  if (found != version) {
    return "its version is " + std::to_string(found) + ", not " + std::to_string(version);
  }
  return std::nullopt;
}

// problem may be null, in which case the reason is dropped.
std::optional<Records> DecodeRecords(std::string_view bytes, std::string* problem) {
  auto refuse = [&](std::string why) -> std::optional<Records> {
    if (problem) *problem = std::move(why);
    return std::nullopt;
  };
  if (auto wrong = WrongHeader(bytes, kHeaderBytes, Records::kVersion)) return refuse(*wrong);
  // at(i) is the i-th 32-bit value. Values 1 and 2 are safe to read once WrongHeader has passed;
  // the level values are read only after the exact size check.
  auto at = [&](std::size_t i) { return platform::GetLittleEndian(bytes.data() + i * 4); };
  Records records;
  records.Highest = at(1);
  const std::int32_t count = at(2);
  if (records.Highest < 0 || records.Highest > Records::kMostLevels) {
    return refuse("its highest level, " + std::to_string(records.Highest) + ", is no level");
  }
  // Bounding count first keeps the size computation and the resize below within kMostLevels
  // levels.
  if (count < 0 || count > Records::kMostLevels) {
    return refuse("it speaks of " + std::to_string(count) + " levels");
  }
  // The size must match exactly, so trailing bytes are refused too. For example, count 2 needs 12
  // + 16 = 28 bytes.
  const std::size_t want = kHeaderBytes + kLevelBytes * static_cast<std::size_t>(count);
  if (bytes.size() != want) {
    return refuse("it has " + std::to_string(bytes.size()) + " bytes where its " +
                  std::to_string(count) + " levels need " + std::to_string(want));
  }
  records.Levels.resize(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < records.Levels.size(); ++i) {
    auto& best = records.Levels[i];
    best.Plain = at(3 + 2 * i);
    best.Hinted = at(4 + 2 * i);
    // Any count of -1 or more is accepted; -1 is the stored form of kNone.
    if (best.Plain < Records::kNone || best.Hinted < Records::kNone) {
      return refuse("level " + std::to_string(i + 1) + " has a count below -1");
    }
  }
  return records;
}

Records MergeRecords(const Records& a, const Records& b) {
  Records merged;
  merged.Highest = std::max(a.Highest, b.Highest);
  // The merge is as long as the longer list; For gives kNone past the shorter one, so Better keeps
  // the other side's best there.
  merged.Levels.resize(std::max(a.Levels.size(), b.Levels.size()));
  for (std::size_t i = 0; i < merged.Levels.size(); ++i) {
    const auto level = static_cast<std::int32_t>(i + 1);
    merged.Levels[i] = {Better(a.For(level).Plain, b.For(level).Plain),
                        Better(a.For(level).Hinted, b.For(level).Hinted)};
  }
  return merged;
}

std::optional<Records> KeepRecords(Storage& storage, const Records& records, std::string* problem) {
  // When nothing is stored yet, kept stays empty and the caller's records are written unchanged.
  const std::optional<std::string> bytes = storage.LoadRecords();
  std::optional<Records> kept;
  if (bytes) {
    kept = DecodeRecords(*bytes, problem);
    if (!kept) return std::nullopt;
  }
  const Records merged = kept ? MergeRecords(*kept, records) : records;
  // An empty kept never equals merged, so the first save always writes; later saves write only
  // when the merge adds a better best or a higher level.
  if (merged != kept) storage.SaveRecords(EncodeRecords(merged));
  return merged;
}

}  // namespace game
