// The game's loader and its files: levels read, checked and installed; progress kept.

#include "game/files.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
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

namespace fs = std::filesystem;

// The path as a message names it: in full, so a player finds the file from anywhere.
std::string Shown(const std::string& path) {
  std::error_code ec;
  const fs::path full = fs::absolute(path, ec);
  if (ec) return path;
  std::string shown = full.lexically_normal().string();
  if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
  return shown;
}

// Makes the folder and the parents it lacks, each for its owner only, as the user's data folders
// are. False with the reason when one cannot be made.
bool MakeFolder(const std::string& dir, std::string* reason) {
  std::error_code ec;
  std::vector<fs::path> missing;
  for (fs::path p = dir; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (!fs::create_directory(*it, ec) && ec) {
      *reason = ec.message();
      return false;
    }
    fs::permissions(*it, fs::perms::owner_all, ec);
  }
  if (!fs::is_directory(dir, ec)) {
    *reason = "not a directory";
    return false;
  }
  return true;
}

}  // namespace

std::string LevelPath(std::int32_t n) {
  return "res\\lvl\\" + std::to_string(n) + ".lvl";
}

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

FileStorage::FileStorage(std::string dir, std::string data_dir)
    : dir_(std::move(dir)), data_dir_(std::move(data_dir)) {}

std::string FileStorage::InDir(std::string_view path) const {
  const std::string p = platform::SlashPath(path);
  return dir_.empty() ? p : platform::SlashPath(dir_) + "/" + p;
}

std::string FileStorage::LevelName(std::int32_t n) const {
  return Shown(InDir(LevelPath(n)));
}

std::string FileStorage::ProgressPath() const {
  return in_data_dir_ ? platform::SlashPath(data_dir_) + "/" + kProgressPath : InDir(kProgressPath);
}

void FileStorage::SayOnce(const std::string& key, const std::string& message) {
  if (said_.insert(key).second) std::fprintf(stderr, "skerrilan: %s\n", message.c_str());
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

std::optional<LevelBytes> FileStorage::ReadLevel(std::int32_t n) {
  auto stream = platform::ReadStream::Open(InDir(LevelPath(n)));
  if (!stream) return std::nullopt;
  return ReadLevelBytes(*stream);
}

std::int32_t FileStorage::LoadProgress() {
  std::string path = InDir(kProgressPath);
  auto stream = platform::ReadStream::Open(path);
  if (!stream && !data_dir_.empty()) {
    path = platform::SlashPath(data_dir_) + "/" + kProgressPath;
    stream = platform::ReadStream::Open(path);
  }
  if (!stream) return 1;
  const std::int32_t value = stream->Size() >= 4 ? ReadValue(*stream) : 0;
  if (stream->Size() < 4 || stream->Failed()) {
    std::fprintf(stderr,
                 "skerrilan: progress file %s holds %lld bytes, not the 4 of a level number; "
                 "starting at level 1\n",
                 Shown(path).c_str(), static_cast<long long>(stream->Size()));
    return 1;
  }
  return value;
}

bool FileStorage::Save(const std::string& path, std::int32_t level, bool* folder_refused,
                       std::string* reason) {
  platform::WriteStream stream(path);
  stream.WriteInt(level);
  const bool saved = stream.Close(reason);
  if (folder_refused) *folder_refused = !saved && stream.FolderRefused();
  return saved;
}

void FileStorage::SaveProgress(std::int32_t level) {
  const std::string not_stored = "; level " + std::to_string(level) + " is not stored";
  std::string reason;
  if (!in_data_dir_) {
    const std::string beside = InDir(kProgressPath);
    bool folder_refused = false;
    if (Save(beside, level, &folder_refused, &reason)) return;
    // A file that is there and refuses (a player's read-only pin, a directory) stays the answer;
    // only a folder that cannot hold the file sends it elsewhere.
    if (!folder_refused || data_dir_.empty()) {
      SayOnce("write " + beside + ": " + reason,
              "cannot write progress file " + Shown(beside) + ": " + reason + not_stored);
      return;
    }
    const std::string folder = Shown(dir_.empty() ? "." : dir_);
    std::string why;
    if (!MakeFolder(data_dir_, &why)) {
      SayOnce("make " + data_dir_ + ": " + why, "cannot write progress file " + Shown(beside) +
                                                    ": " + reason + ", nor make the folder " +
                                                    Shown(data_dir_) + ": " + why + not_stored);
      return;
    }
    in_data_dir_ = true;
    SayOnce("moved", "the folder " + folder + " cannot hold the progress file (" + reason +
                         "); keeping it in " + Shown(ProgressPath()));
  }
  const std::string kept = ProgressPath();
  // Made again if it went away since.
  if (MakeFolder(data_dir_, &reason) && Save(kept, level, nullptr, &reason)) return;
  SayOnce("write " + kept + ": " + reason,
          "cannot write progress file " + Shown(kept) + ": " + reason + not_stored);
}

}  // namespace game
