#pragma once

// A level file as bytes on disk and as our text source. The text keeps everything the bytes can
// hold (header counts that disagree with the records, inert counts, bytes after the records), so
// any level file survives dump and compile unchanged.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game::level {

struct StartRec {
  std::int32_t X = 0, Y = 0, FX = 0, FY = 0;
  bool operator==(const StartRec&) const = default;
};
struct EndRec {
  std::int32_t X = 0, Y = 0;
  bool operator==(const EndRec&) const = default;
};
struct ObstacleRec {
  std::int32_t X = 0, Y = 0, W = 0, H = 0;
  bool operator==(const ObstacleRec&) const = default;
};

// Header order: starts, ends, obstacles, lasers, portals, switches.
using Counts = std::array<std::int32_t, 6>;

struct LevelData {
  Counts Header{};
  std::vector<StartRec> Starts;
  std::vector<EndRec> Ends;
  std::vector<ObstacleRec> Obstacles;
  // Bytes after the last record; the game never reads them.
  std::vector<std::uint8_t> Trailing;
  bool operator==(const LevelData&) const = default;
};

// The header a plain level has: one count per record list, no inert records.
Counts NaturalCounts(const LevelData& level);

// The error of a parse or decode, already in "file:line: message" or "file: message" form.
struct Error {
  std::string Message;
};

// Text source to level. `name` is the file name used in messages.
std::optional<LevelData> ParseLevelText(std::string_view text, const std::string& name,
                                        Error* error);
std::string FormatLevelText(const LevelData& level);

std::vector<std::uint8_t> EncodeLevel(const LevelData& level);
// Refuses a file shorter than its counts announce, as the game's loader does.
std::optional<LevelData> DecodeLevel(const std::vector<std::uint8_t>& bytes,
                                     const std::string& name, Error* error);

// Whole-file helpers; messages name the file and the system's reason.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path, Error* error);
bool WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes, Error* error);

}  // namespace game::level
