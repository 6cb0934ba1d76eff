#include "game/files.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "game/model.h"
#include "platform/file_stream.h"
#include "platform/input.h"

namespace game {

namespace {

constexpr std::int64_t kHeaderBytes = 6 * 4;
constexpr std::int64_t kStartBytes = 4 * 4;
constexpr std::int64_t kEndBytes = 2 * 4;
constexpr std::int64_t kObstacleBytes = 4 * 4;

// A count of 0 or less means no records of that kind.
std::int64_t Records(std::int32_t count) {
  return std::max<std::int32_t>(count, 0);
}

// Why a level's bytes are refused: to the caller's string when it asks, else to stderr naming the
// level's file.
void Refuse(const std::string& name, std::string* problem, std::int64_t need, std::int64_t have,
            const std::string& detail) {
  if (problem) {
    *problem = detail;
    return;
  }
  std::fprintf(stderr,
               "skerrilan: level file %s is broken: its counts need %lld bytes, the file has "
               "%lld\n",
               name.c_str(), static_cast<long long>(need), static_cast<long long>(have));
}

std::string Plural(std::int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Little-endian signed values, read in order from a level's bytes.
class Values {
 public:
  explicit Values(std::string_view bytes) : bytes_(bytes) {}
  std::int32_t Next() {
    std::uint32_t u = 0;
    for (int i = 3; i >= 0; --i) u = u << 8 | static_cast<unsigned char>(bytes_[at_ + i]);
    at_ += 4;
    return static_cast<std::int32_t>(u);
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

FileStorage files;

Storage& Store() {
  return StorageSource ? *StorageSource : files;
}

}  // namespace

std::string LevelPath(std::int32_t n) {
  return "res\\lvl\\" + std::to_string(n) + ".lvl";
}

std::int32_t ReadValue(platform::ReadStream& stream) {
  return stream.ReadInt();
}

void LoadProgress() {
  Level = Store().LoadProgress();
}

void SaveProgress() {
  Store().SaveProgress(Level);
}

std::optional<LevelRecords> CheckLevel(std::string_view bytes, const std::string& name,
                                       std::string* problem) {
  // A count is checked against the size before anything is sized by it.
  const auto size = static_cast<std::int64_t>(bytes.size());
  if (size < kHeaderBytes) {
    Refuse(name, problem, kHeaderBytes, size,
           "it has " + Plural(size, "byte", "bytes") +
               ", too short for the six counts (24 bytes) a level begins with");
    return std::nullopt;
  }
  Values values(bytes);
  const std::int32_t start_count = values.Next();
  const std::int32_t end_count = values.Next();
  const std::int32_t obstacle_count = values.Next();
  const std::int32_t laser_count = values.Next();
  const std::int32_t portal_count = values.Next();
  const std::int32_t switch_count = values.Next();
  const std::int64_t starts = Records(start_count);
  const std::int64_t ends = Records(end_count);
  const std::int64_t obstacles = Records(obstacle_count);
  const std::int64_t need =
      kHeaderBytes + kStartBytes * starts + kEndBytes * ends + kObstacleBytes * obstacles;
  if (size < need) {
    Refuse(name, problem, need, size,
           "its counts announce " + Plural(starts, "start", "starts") + ", " +
               Plural(ends, "end", "ends") + " and " + Plural(obstacles, "obstacle", "obstacles") +
               ", which need " + std::to_string(need) + " bytes, but it has " +
               std::to_string(size));
    return std::nullopt;
  }

  LevelRecords level;
  level.Starts.resize(static_cast<std::size_t>(starts));
  for (auto& s : level.Starts) {
    s.X = values.Next();
    s.Y = values.Next();
    s.FX = values.Next();
    s.FY = values.Next();
  }
  level.Ends.resize(static_cast<std::size_t>(ends));
  for (auto& e : level.Ends) {
    e.X = values.Next();
    e.Y = values.Next();
  }
  level.Obstacles.resize(static_cast<std::size_t>(obstacles));
  for (auto& o : level.Obstacles) {
    o.X = values.Next();
    o.Y = values.Next();
    o.W = values.Next();
    o.H = values.Next();
  }
  level.Lasers = Records(laser_count);
  level.Portals = Records(portal_count);
  level.Switches = Records(switch_count);
  return level;
}

void InstallLevel(const LevelRecords& level) {
  const std::size_t starts = level.Starts.size();
  Starts = Array<TStart>(starts);
  Ends = Array<TEnd>(level.Ends.size());
  Obstacles = Array<TObstacle>(level.Obstacles.size());
  Lasers = {level.Lasers};
  Portals = {level.Portals};
  Switches = {level.Switches};
  DoneLines = std::make_shared<TList>();
  Lines = Array<TLine>(starts);
  EndsReached = 0;

  for (std::size_t i = 0; i < starts; ++i) {
    const auto& s = level.Starts[i];
    if (i == 0) {
      // The first frame of the level measures motion from the first start, and no press made
      // before the level was ready carries over into it.
      if (InputSource) {
        InputSource->MoveMouse(s.X, s.Y);
        InputSource->DiscardMouse();
      }
      TInput::Update();
    }
    Starts[i] = CreateStart(Vec(s.X, s.Y), Vec(s.FX, s.FY));
    Lines[i] = CreateLine(Vec(s.X, s.Y), Vec(s.X, s.Y));
  }
  for (std::size_t i = 0; i < level.Ends.size(); ++i) {
    Ends[i] = CreateEnd(Vec(level.Ends[i].X, level.Ends[i].Y));
  }
  for (std::size_t i = 0; i < level.Obstacles.size(); ++i) {
    const auto& o = level.Obstacles[i];
    Obstacles[i] = CreateObstacle(Vec(o.X, o.Y), Vec(o.W, o.H));
  }
}

std::int32_t LoadLevel(std::int32_t n) {
  Storage& store = Store();
  const std::optional<std::string> bytes = store.ReadLevel(n);
  if (!bytes) {
    Level = 1;
    SaveProgress();
    Finished = 1;
    return kLevelMissing;
  }
  // Everything is checked before any state changes, so a short file leaves the game as it was.
  const std::optional<LevelRecords> level = CheckLevel(*bytes, store.LevelName(n));
  if (!level) {
    BrokenLevel = 1;
    return kLevelBroken;
  }
  InstallLevel(*level);
  return kLevelLoaded;
}

std::optional<std::string> FileStorage::ReadLevel(std::int32_t n) {
  auto stream = platform::ReadStream::Open(LevelPath(n));
  if (!stream) return std::nullopt;
  return stream->ReadAll();
}

std::int32_t FileStorage::LoadProgress() {
  auto stream = platform::ReadStream::Open(kProgressPath);
  if (!stream) return 1;
  const std::int32_t value = stream->Size() >= 4 ? ReadValue(*stream) : 0;
  if (stream->Size() < 4 || stream->Failed()) {
    std::fprintf(stderr,
                 "skerrilan: progress file %s holds %lld bytes, not the 4 of a level number; "
                 "starting at level 1\n",
                 kProgressPath, static_cast<long long>(stream->Size()));
    return 1;
  }
  return value;
}

void FileStorage::SaveProgress(std::int32_t level) {
  platform::WriteStream stream(kProgressPath);
  stream.WriteInt(level);
  std::string reason;
  if (!stream.Close(&reason)) {
    std::fprintf(stderr, "skerrilan: cannot write progress file %s: %s; level %d is not stored\n",
                 kProgressPath, reason.c_str(), static_cast<int>(level));
  }
}

}  // namespace game
