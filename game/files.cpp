// The game's loader and its files: levels read, checked and installed; progress kept.

#include "game/files.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "game/model.h"
#include "game/state.h"
#include "platform/file_stream.h"
#include "platform/input.h"
#include "platform/little_endian.h"

namespace game {

namespace {

// Why a level file is refused, in one line naming it.
void Report(const std::string& name, const level::Refusal& why) {
  if (why.Why == level::Refusal::Kind::kTruncated) {
    std::fprintf(stderr,
                 "skerrilan: level file %s is broken: its counts need %lld bytes, the file has "
                 "%lld\n",
                 name.c_str(), static_cast<long long>(why.Need), static_cast<long long>(why.Have));
  } else {
    std::fprintf(stderr, "skerrilan: level file %s is too large to play: %s\n", name.c_str(),
                 why.Text.c_str());
  }
}

}  // namespace

std::int32_t ReadValue(platform::ReadStream& stream) {
  return stream.ReadInt();
}

void LoadProgress(GameState& state, GameContext& context) {
  state.Level = context.Store().LoadProgress();
}

void SaveProgress(const GameState& state, GameContext& context) {
  context.Store().SaveProgress(state.Level);
}

std::optional<level::Level> CheckLevel(std::string_view bytes, const std::string& name,
                                       std::string* problem) {
  return CheckLevel(bytes, name, static_cast<std::int64_t>(bytes.size()), problem);
}

std::optional<level::Level> CheckLevel(std::string_view bytes, const std::string& name,
                                       std::int64_t size, std::string* problem) {
  level::Refusal why;
  std::optional<level::Level> level = level::DecodeLevel(bytes, size, &why);
  if (level) return level;
  if (problem) {
    *problem = why.Text;
  } else {
    Report(name, why);
  }
  return std::nullopt;
}

void InstallLevel(GameState& state, const level::Level& level, platform::Input* input) {
  const std::size_t starts = level.Starts.size();
  state.Starts = Array<TStart>(starts);
  state.Ends = Array<TEnd>(level.Ends.size());
  state.Obstacles = Array<TObstacle>(level.Obstacles.size());
  state.Lasers = {level::Records(level.Header[3])};
  state.Portals = {level::Records(level.Header[4])};
  state.Switches = {level::Records(level.Header[5])};
  state.DoneLines = std::make_shared<TList>();
  state.Lines = Array<TLine>(starts);
  state.EndsReached = 0;

  for (std::size_t i = 0; i < starts; ++i) {
    const auto& s = level.Starts[i];
    if (i == 0) {
      // The first frame of the level measures motion from the first start, and no press made
      // before the level was ready carries over into it.
      if (input) {
        input->MoveMouse(s.X, s.Y);
        input->DiscardMouse();
      }
      TInput::Update(state, input);
      // That sample moves no free end, so the pointer counts from the start.
      state.PointerX = s.X;
      state.PointerY = s.Y;
    }
    state.Starts[i] = CreateStart(Vec(s.X, s.Y), Vec(s.FX, s.FY));
    state.Lines[i] = CreateLine(Vec(s.X, s.Y), Vec(s.X, s.Y));
  }
  for (std::size_t i = 0; i < level.Ends.size(); ++i) {
    state.Ends[i] = CreateEnd(Vec(level.Ends[i].X, level.Ends[i].Y));
  }
  for (std::size_t i = 0; i < level.Obstacles.size(); ++i) {
    const auto& o = level.Obstacles[i];
    state.Obstacles[i] = CreateObstacle(Vec(o.X, o.Y), Vec(o.W, o.H));
  }
}

std::int32_t LoadLevel(GameState& state, GameContext& context, std::int32_t n) {
  Storage& store = context.Store();
  const std::optional<LevelBytes> bytes = store.ReadLevel(n);
  if (!bytes) {
    // No levels at all is a broken install, not a finished game: the level reached stays.
    if (const std::string folder = store.MissingLevelFolder(); !folder.empty()) {
      std::fprintf(stderr,
                   "skerrilan: the level folder %s is missing, so there is no level to play; the "
                   "level reached is kept (reinstall the game to play on)\n",
                   folder.c_str());
      context.MissingLevels = folder;
      state.Finished = 1;
      return kLevelMissing;
    }
    state.Level = 1;
    SaveProgress(state, context);
    state.Finished = 1;
    return kLevelMissing;
  }
  // Everything is checked before any state changes, so a short file leaves the game as it was.
  // The rules read nothing after the last record, so no storage's tail is looked at.
  const std::string_view counted =
      std::string_view(bytes->Bytes).substr(0, level::LevelLength(bytes->Bytes));
  level::Refusal why;
  const std::optional<level::Level> level = level::DecodeLevel(counted, bytes->Size, &why);
  if (!level && why.Why == level::Refusal::Kind::kTooLarge) {
    // Shown as the end of the game, as a missing level is; but the player may have reached it
    // and gets it back once the file is mended, so level 1 is not stored over it.
    Report(store.LevelName(n), why);
    state.Finished = 1;
    return kLevelRefused;
  }
  if (!level) {
    Report(store.LevelName(n), why);
    context.BrokenLevel = 1;
    return kLevelBroken;
  }
  InstallLevel(state, *level, context.InputSource);
  return kLevelLoaded;
}

LevelBytes ReadLevelBytes(platform::ReadStream& stream) {
  // A file shorter than its counts need is broken whatever it holds: its size tells. One that
  // announces more than a level may hold is refused from its counts alone.
  LevelBytes level;
  level.Size = stream.Remaining();
  level.Bytes = stream.Read(level::kHeaderBytes);
  if (static_cast<std::int64_t>(level.Bytes.size()) < level::kHeaderBytes) return level;
  const std::int64_t need = level::LevelLength(level.Bytes);
  if (need > level.Size || need > level::kMostBytes) return level;
  const auto count = [&](int k) {
    return level::Records(platform::GetLittleEndian(level.Bytes.data() + 4 * k));
  };
  if (!level::TooLarge(count(0), count(1), count(2)).empty()) return level;
  level.Bytes += stream.Read(need - level::kHeaderBytes);
  return level;
}

}  // namespace game
