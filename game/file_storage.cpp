// The game's levels and progress file in a folder, with the user's data folders to fall back on.

#include "game/file_storage.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/daily.h"
#include "game/files.h"
#include "game/records.h"
#include "game/state.h"
#include "platform/file_stream.h"
#include "platform/little_endian.h"
#include "platform/printable.h"

namespace game {

namespace {

// A path as messages name it: in full, with control characters in its names written out.
std::string Shown(std::string_view path) {
  return platform::Printable(platform::FullPath(path));
}

std::string InFolder(const std::string& dir, std::string_view name) {
  return platform::SlashPath(dir) + "/" + std::string(name);
}

// Why a file that is there cannot be read, or nothing when it reads or is not there.
std::optional<std::string> Unreadable(const std::string& path) {
  platform::ReadStream::Failure failure;
  if (platform::ReadStream::Open(path, &failure) || failure.missing) return std::nullopt;
  return failure.reason;
}

}  // namespace

FileStorage::FileStorage(std::string dir, std::vector<std::string> data_dirs, KeptIn kept_in)
    : dir_(std::move(dir)),
      data_dirs_(std::move(data_dirs)),
      data_only_(kept_in == KeptIn::kDataFolder) {
  // The records may be saved before the progress: they go to the first data folder until a
  // progress file is found or saved in another.
  if (data_only_ && !data_dirs_.empty()) kept_dir_ = data_dirs_.front();
}

std::string FileStorage::InDir(std::string_view path) const {
  const std::string p = platform::SlashPath(path);
  return dir_.empty() ? p : InFolder(dir_, p);
}

std::string FileStorage::LevelName(std::int32_t n) const {
  return Shown(InDir(LevelPath(n)));
}

void FileStorage::SayOnce(const std::string& message, const std::string& level_part) {
  if (said_.insert(message).second) {
    std::fprintf(stderr, "skerrilan: %s%s\n", message.c_str(), level_part.c_str());
  }
}

std::optional<LevelBytes> FileStorage::ReadLevel(std::int32_t n) {
  auto stream = platform::ReadStream::Open(InDir(LevelPath(n)));
  if (!stream) return std::nullopt;
  return ReadLevelBytes(*stream);
}

std::int32_t FileStorage::ReadFrom(platform::ReadStream& stream, const std::string& path) {
  const std::int32_t value = stream.Size() >= 4 ? stream.ReadInt() : 0;
  if (stream.Size() < 4 || stream.Failed()) {
    std::fprintf(stderr,
                 "skerrilan: progress file %s holds %lld bytes, not the 4 of a level number; "
                 "starting at level 1\n",
                 Shown(path).c_str(), static_cast<long long>(stream.Size()));
    return 1;
  }
  return value;
}

std::int32_t FileStorage::LoadProgress() {
  const std::string beside = InDir(kProgressPath);
  platform::ReadStream::Failure failure;
  // Kept only in the data folder: what lies beside the game is never read, so it is "missing".
  failure.missing = data_only_;
  if (!data_only_) {
    if (auto stream = platform::ReadStream::Open(beside, &failure)) {
      return ReadFrom(*stream, beside);
    }
  }
  const std::string shown = Shown(beside);
  auto say_unread = [&](const std::string& then) {
    if (failure.missing) return;
    std::fprintf(stderr,
                 "skerrilan: cannot read progress file %s: %s; leaving it as it is and %s\n",
                 shown.c_str(), failure.reason.c_str(), then.c_str());
  };
  // A missing file in a folder that can hold one means no progress yet: whatever a data folder
  // keeps belongs to another install, or to this one before its folder became writable.
  std::string reason;
  if (data_dirs_.empty() ||
      (!data_only_ && failure.missing && !platform::FolderRefusesFile(beside, &reason))) {
    say_unread("starting at level 1");
    return 1;
  }
  for (const std::string& dir : data_dirs_) {
    const std::string kept = InFolder(dir, kProgressPath);
    platform::ReadStream::Failure kept_failure;
    auto stream = platform::ReadStream::Open(kept, &kept_failure);
    if (!stream) {
      if (!kept_failure.missing) {
        std::fprintf(stderr, "skerrilan: cannot read progress file %s: %s; leaving it as it is\n",
                     Shown(kept).c_str(), kept_failure.reason.c_str());
      }
      continue;
    }
    say_unread("going on from " + Shown(kept));
    kept_dir_ = dir;
    return ReadFrom(*stream, kept);
  }
  say_unread("starting at level 1");
  return 1;
}

bool FileStorage::Save(const std::string& path, std::int32_t level, bool* folder_refused,
                       std::string* reason) {
  platform::WriteStream stream(path);
  stream.WriteInt(level);
  const bool saved = stream.Close(reason);
  if (folder_refused) *folder_refused = !saved && stream.FolderRefused();
  return saved;
}

std::vector<std::string> FileStorage::DataDirsToTry() const {
  std::vector<std::string> dirs;
  if (!kept_dir_.empty()) dirs.push_back(kept_dir_);
  for (const std::string& dir : data_dirs_) {
    if (dir != kept_dir_) dirs.push_back(dir);
  }
  return dirs;
}

void FileStorage::SaveInDataDir(std::int32_t level, const std::string& why_moved,
                                const std::string& not_here) {
  const std::string not_stored = "; level " + std::to_string(level) + " is not stored";
  // What each data folder that would not take it said, for the line that follows.
  std::vector<std::string> refused;
  for (const std::string& dir : DataDirsToTry()) {
    const std::string kept = InFolder(dir, kProgressPath);
    std::string reason;
    if (!platform::MakeFolders(dir, &reason)) {
      refused.push_back("make the folder " + Shown(dir) + ": " + reason);
      continue;
    }
    if (const std::optional<std::string> why = Unreadable(kept)) {
      refused.push_back("read progress file " + Shown(kept) + ": " + *why);
      continue;
    }
    bool folder_refused = false;
    if (Save(kept, level, &folder_refused, &reason)) {
      in_data_dir_ = true;
      kept_dir_ = dir;
      // Kept where it always is (no why_moved), only a folder passed over is worth a word.
      if (why_moved.empty() && refused.empty()) return;
      std::string said = why_moved;
      for (const std::string& r : refused) said += (said.empty() ? "cannot " : "; cannot ") + r;
      SayOnce(said + "; keeping it in " + Shown(kept));
      return;
    }
    // A file there that refuses (a read-only pin) stays the answer, as beside the game.
    if (!folder_refused) {
      SayOnce("cannot write progress file " + Shown(kept) + ": " + reason, not_stored);
      return;
    }
    refused.push_back("write in the folder " + Shown(dir) + ": " + reason);
  }
  std::string said = not_here;
  for (const std::string& r : refused) said += (said.empty() ? "cannot " : ", nor ") + r;
  SayOnce(said, not_stored);
}

void FileStorage::SaveProgress(std::int32_t level) {
  const std::string not_stored = "; level " + std::to_string(level) + " is not stored";
  if (in_data_dir_) {
    const std::string kept = InFolder(kept_dir_, kProgressPath);
    std::string reason;
    // Made again if it went away since.
    if (platform::MakeFolders(kept_dir_, &reason) && Save(kept, level, nullptr, &reason)) return;
    SayOnce("cannot write progress file " + Shown(kept) + ": " + reason, not_stored);
    return;
  }
  if (data_only_) {
    if (data_dirs_.empty()) {
      SayOnce(
          "no data folder to keep the progress file in (neither XDG_DATA_HOME nor HOME names "
          "one)",
          not_stored);
      return;
    }
    SaveInDataDir(level, "", "");
    return;
  }
  const std::string beside = InDir(kProgressPath);
  const std::string shown = Shown(beside);
  // A file there that cannot be read may hold the player's progress: it is never written over.
  // Without a data folder, what is no file at all (a FIFO, a directory) is left to the save to
  // refuse with its own reason.
  if (const std::optional<std::string> why = Unreadable(beside);
      why && (!data_dirs_.empty() || platform::KindOf(beside) == platform::PathKind::kFile)) {
    const std::string not_read = "cannot read progress file " + shown + ": " + *why;
    if (data_dirs_.empty()) {
      SayOnce(not_read + ", so it is left as it is", not_stored);
      return;
    }
    SaveInDataDir(level, "progress file " + shown + " cannot be read (" + *why + ")",
                  not_read + ", so it is left as it is");
    return;
  }
  std::string reason;
  bool folder_refused = false;
  if (Save(beside, level, &folder_refused, &reason)) return;
  // A file that is there and refuses (a player's read-only pin, a directory) stays the answer;
  // only a folder that cannot hold the file sends it elsewhere.
  const std::string not_written = "cannot write progress file " + shown + ": " + reason;
  if (!folder_refused || data_dirs_.empty()) {
    SayOnce(not_written, not_stored);
    return;
  }
  SaveInDataDir(level,
                "the folder " + Shown(dir_.empty() ? "." : dir_) +
                    " cannot hold the progress file (" + reason + ")",
                not_written);
}

std::string FileStorage::KeptPath(std::string_view name) const {
  return kept_dir_.empty() ? InDir(name) : InFolder(kept_dir_, name);
}

std::string FileStorage::RecordsName() const {
  return platform::FullPath(KeptPath(kRecordsPath));
}

std::string FileStorage::DailyBestsName() const {
  return platform::FullPath(KeptPath(kDailyPath));
}

std::optional<std::string> FileStorage::LoadKept(const char* name, const char* what,
                                                 std::int64_t most_bytes, bool* unreadable) {
  if (NowhereToKeep()) return std::nullopt;
  const std::string path = KeptPath(name);
  platform::ReadStream::Failure failure;
  auto stream = platform::ReadStream::Open(path, &failure);
  if (!stream) {
    if (!failure.missing) {
      *unreadable = true;
      SayOnce(std::string("cannot read ") + what + " file " + platform::FullPath(path) + ": " +
              failure.reason + "; leaving it as it is, and this run keeps no " + what);
    }
    return std::nullopt;
  }
  // Longer than the most it can hold is damage, said here with the file's own size: a reader
  // given the first bytes alone would count only those. Left as it is, never written over.
  if (stream->Size() > most_bytes) {
    *unreadable = true;
    SayOnce(std::string("the ") + what + " in " + platform::FullPath(path) +
            " are damaged (it has " + std::to_string(stream->Size()) + " bytes, more than the " +
            std::to_string(most_bytes) + " the largest " + what +
            " file has); they are left as they are and this run keeps no " + what);
    return std::nullopt;
  }
  return stream->Read(stream->Size());
}

void FileStorage::SaveKept(const char* name, const char* what, const std::string& bytes,
                           bool unreadable) {
  if (unreadable || NowhereToKeep()) return;
  const std::string path = KeptPath(name);
  std::string reason;
  // The data folder may not be there yet when the records are saved before the progress.
  if (data_only_ && !platform::MakeFolders(kept_dir_, &reason)) {
    SayOnce(std::string("cannot make the folder ") + Shown(kept_dir_) + ": " + reason + "; the " +
            what + " are not stored");
    return;
  }
  platform::WriteStream stream(path);
  // Both are 32-bit values, written as the file layer writes every number.
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    stream.WriteInt(platform::GetLittleEndian(bytes.data() + i));
  }
  if (!stream.Close(&reason)) {
    SayOnce(std::string("cannot write ") + what + " file " + platform::FullPath(path) + ": " +
            reason + "; the " + what + " are not stored");
  }
}

std::optional<std::string> FileStorage::LoadRecords() {
  // More than the largest records file can hold is damage: a byte past it is enough to tell.
  constexpr std::int64_t kMostBytes = 12 + 8 * std::int64_t{Records::kMostLevels};
  return LoadKept(kRecordsPath, "records", kMostBytes, &records_unreadable_);
}

void FileStorage::SaveRecords(const std::string& bytes) {
  SaveKept(kRecordsPath, "records", bytes, records_unreadable_);
}

std::optional<std::string> FileStorage::LoadDailyBests() {
  constexpr std::int64_t kMostBytes = 8 + 12 * std::int64_t{DailyBests::kMostDates};
  return LoadKept(kDailyPath, "daily bests", kMostBytes, &daily_unreadable_);
}

void FileStorage::SaveDailyBests(const std::string& bytes) {
  SaveKept(kDailyPath, "daily bests", bytes, daily_unreadable_);
}

std::string FileStorage::MissingLevelFolder() const {
  const std::string folder = InDir("res/lvl");
  return platform::KindOf(folder) == platform::PathKind::kFolder ? "" : platform::FullPath(folder);
}

// The context's fallback lives here, with the files it falls back to, so the state below needs
// nothing of them.
Storage& GameContext::Store() {
  if (StorageSource) return *StorageSource;
  if (!files_) files_ = std::make_unique<FileStorage>();
  return *files_;
}

}  // namespace game
