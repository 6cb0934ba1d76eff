#pragma once

// A level as one value, with its one binary reader and writer and its text source. The value
// keeps everything a level file can hold (header counts that disagree with the records, inert
// counts, bytes after the records), so any level survives dump and compile unchanged.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game::level {

struct Start {
  std::int32_t X = 0, Y = 0, FX = 0, FY = 0;
  bool operator==(const Start&) const = default;
};
struct End {
  std::int32_t X = 0, Y = 0;
  bool operator==(const End&) const = default;
};
struct Obstacle {
  std::int32_t X = 0, Y = 0, W = 0, H = 0;
  bool operator==(const Obstacle&) const = default;
};

// Header order: starts, ends, obstacles, lasers, portals, switches.
using Counts = std::array<std::int32_t, 6>;

struct Level {
  Counts Header{};
  std::vector<Start> Starts;
  std::vector<End> Ends;
  std::vector<Obstacle> Obstacles;
  // Bytes after the last record, as far as they were read; the rules never look at them.
  std::string Trailing;
  bool operator==(const Level&) const = default;
};

inline constexpr std::int64_t kHeaderBytes = 6 * 4;
inline constexpr std::int64_t kStartBytes = 4 * 4;
inline constexpr std::int64_t kEndBytes = 2 * 4;
inline constexpr std::int64_t kObstacleBytes = 4 * 4;

// What a level may hold, far above any level made by hand (the shipped ones have at most a few
// dozen records). Every cost the game, the tools and the page pay grows with these, so each is
// checked from the counts before anything is read or sized by them.
// Starts, ends and obstacles together.
inline constexpr std::int64_t kMostRecords = 10'000;
// Each frame every line is tested against every obstacle, and on a click against every end: the
// starts times the obstacles and ends bounds that work.
inline constexpr std::int64_t kMostLineTests = 100'000;
// The whole level as a reader holds it: the counts, the records and the bytes after them kept.
inline constexpr std::int64_t kMostBytes = 256 * 1024;
// A text source, which may carry comments beside its records.
inline constexpr std::int64_t kMostTextBytes = 4 * 1024 * 1024;

// A count of 0 or less means no records of that kind.
inline std::int64_t Records(std::int32_t count) {
  return count > 0 ? count : 0;
}

// The header a plain level has: one count per record list, no inert records.
Counts NaturalCounts(const Level& level);
// Sets each record count to its list's length, except where a list is empty and its count says
// none (0 or negative) as it stands: what an edited level's header must be.
void FitCounts(Level& level);

// Why a level whose counts announce these many records is too large to play, in words, or ""
// when it is not.
std::string TooLarge(std::int64_t starts, std::int64_t ends, std::int64_t obstacles);

// How many bytes a level needs: the 24 of its counts, and the records they announce when bytes
// holds the counts.
std::int64_t LevelLength(std::string_view bytes);

// Why bytes are no level the game plays.
struct Refusal {
  enum class Kind { kTruncated, kTooLarge };
  Kind Why = Kind::kTruncated;
  // For kTruncated: the bytes the level needs and the bytes it has.
  std::int64_t Need = 0, Have = 0;
  // The reason in words, without the level's name: "its counts announce ...".
  std::string Text;
};

// The level that bytes hold, read as the game reads a level file: records as far as the counts
// reach, a count of 0 or less as none, anything after the records kept as Trailing. Refused,
// with the reason, when it is shorter than its counts need or holds more than the limits above;
// size is the level's whole length, of which bytes may hold only the part the counts reach
// (without it, bytes is the whole level). A count is checked before anything is sized by it.
std::optional<Level> DecodeLevel(std::string_view bytes, std::int64_t size, Refusal* why);
std::optional<Level> DecodeLevel(std::string_view bytes, Refusal* why);
// The level's bytes: its header as it stands, the records, the trailing bytes.
std::string EncodeLevel(const Level& level);

// The error of a text source, already in "file:line: message" form.
struct Error {
  std::string Message;
};

// Text source to level. `name` is the file name used in messages.
std::optional<Level> ParseLevelText(std::string_view text, const std::string& name, Error* error);
std::string FormatLevelText(const Level& level);

}  // namespace game::level
