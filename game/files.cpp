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

void ReportBroken(const std::string& path, std::int64_t need, std::int64_t have) {
  std::fprintf(stderr,
               "skerrilan: level file %s is broken: its counts need %lld bytes, the file has "
               "%lld\n",
               path.c_str(), static_cast<long long>(need), static_cast<long long>(have));
  BrokenLevel = 1;
}

}  // namespace

std::string LevelPath(std::int32_t n) {
  return "res\\lvl\\" + std::to_string(n) + ".lvl";
}

std::int32_t ReadValue(platform::ReadStream& stream) {
  return stream.ReadInt();
}

void LoadProgress() {
  auto stream = platform::ReadStream::Open(kProgressPath);
  if (!stream) {
    Level = 1;
    return;
  }
  const std::int32_t value = stream->Size() >= 4 ? ReadValue(*stream) : 0;
  if (stream->Size() < 4 || stream->Failed()) {
    std::fprintf(stderr,
                 "skerrilan: progress file %s holds %lld bytes, not the 4 of a level number; "
                 "starting at level 1\n",
                 kProgressPath, static_cast<long long>(stream->Size()));
    Level = 1;
    return;
  }
  Level = value;
}

void SaveProgress() {
  platform::WriteStream stream(kProgressPath);
  stream.WriteInt(Level);
  std::string reason;
  if (!stream.Close(&reason)) {
    std::fprintf(stderr, "skerrilan: cannot write progress file %s: %s; level %d is not stored\n",
                 kProgressPath, reason.c_str(), static_cast<int>(Level));
  }
}

std::int32_t LoadLevel(std::int32_t n) {
  const std::string path = LevelPath(n);
  auto stream = platform::ReadStream::Open(path);
  if (!stream) {
    Level = 1;
    SaveProgress();
    Finished = 1;
    return kLevelMissing;
  }
  const std::string shown = platform::SlashPath(path);

  // Everything is read and checked before any state changes, so a short file leaves the game as
  // it was; a count is checked against the file's size before anything is sized by it.
  if (stream->Size() < kHeaderBytes) {
    ReportBroken(shown, kHeaderBytes, stream->Size());
    return kLevelBroken;
  }
  const std::int32_t start_count = ReadValue(*stream);
  const std::int32_t end_count = ReadValue(*stream);
  const std::int32_t obstacle_count = ReadValue(*stream);
  const std::int32_t laser_count = ReadValue(*stream);
  const std::int32_t portal_count = ReadValue(*stream);
  const std::int32_t switch_count = ReadValue(*stream);
  const std::int64_t starts = Records(start_count);
  const std::int64_t ends = Records(end_count);
  const std::int64_t obstacles = Records(obstacle_count);
  const std::int64_t need =
      kHeaderBytes + kStartBytes * starts + kEndBytes * ends + kObstacleBytes * obstacles;
  if (stream->Size() < need) {
    ReportBroken(shown, need, stream->Size());
    return kLevelBroken;
  }
  std::vector<std::int32_t> values(static_cast<std::size_t>((need - kHeaderBytes) / 4));
  for (auto& v : values) v = ReadValue(*stream);
  if (stream->Failed()) {
    // The file shrank after it was opened: report what could be read.
    ReportBroken(shown, need, stream->Size() - stream->Remaining());
    return kLevelBroken;
  }
  stream.reset();

  Starts = Array<TStart>(static_cast<std::size_t>(starts));
  Ends = Array<TEnd>(static_cast<std::size_t>(ends));
  Obstacles = Array<TObstacle>(static_cast<std::size_t>(obstacles));
  Lasers = {Records(laser_count)};
  Portals = {Records(portal_count)};
  Switches = {Records(switch_count)};
  DoneLines = std::make_shared<TList>();
  Lines = Array<TLine>(static_cast<std::size_t>(starts));
  EndsReached = 0;

  auto next = values.cbegin();
  for (std::int64_t i = 0; i < starts; ++i) {
    const std::int32_t x = *next++;
    const std::int32_t y = *next++;
    if (i == 0) {
      // The first frame of the level measures motion from the first start, and no press made
      // before the level was ready carries over into it.
      if (InputSource) {
        InputSource->MoveMouse(x, y);
        InputSource->DiscardMouse();
      }
      TInput::Update();
    }
    const std::int32_t fx = *next++;
    const std::int32_t fy = *next++;
    Starts[i] = CreateStart(Vec(x, y), Vec(fx, fy));
    Lines[i] = CreateLine(Vec(x, y), Vec(x, y));
  }
  for (std::int64_t i = 0; i < ends; ++i) {
    const std::int32_t x = *next++;
    const std::int32_t y = *next++;
    Ends[i] = CreateEnd(Vec(x, y));
  }
  for (std::int64_t i = 0; i < obstacles; ++i) {
    const std::int32_t x = *next++;
    const std::int32_t y = *next++;
    const std::int32_t w = *next++;
    const std::int32_t h = *next++;
    Obstacles[i] = CreateObstacle(Vec(x, y), Vec(w, h));
  }
  return kLevelLoaded;
}

}  // namespace game
