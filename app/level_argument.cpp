// Reading the level a --level argument names: a file, a level number, a code or a link.
#include "app/level_argument.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "game/files.h"
#include "game/level/level.h"
#include "game/level/level_code.h"
#include "game/records.h"
#include "game/storage.h"
#include "platform/file_stream.h"
#include "platform/printable.h"

namespace app {

namespace {

// A code can be thousands of characters long; a message shows its beginning, and a name can hold
// a newline or a terminal's escape codes: they are written out.
std::string Shown(std::string_view arg) {
  constexpr std::size_t kMost = 40;
  const std::string shown = "'" + platform::Printable(arg, kMost) + "'";
  if (arg.size() <= kMost) return shown;
  return shown + " (" + std::to_string(arg.size()) + " characters)";
}

bool LooksLikePath(std::string_view arg) {
  return arg.find_first_of("/\\.") != std::string_view::npos;
}

}  // namespace

std::optional<std::string> ReadLevelArgument(std::string_view arg, std::string* problem) {
  std::string reason;
  // What is there on the disk comes first: a folder named like a code is still a folder. A path
  // the system will not look into (too long for a name, a folder without permission) may still be
  // a code or a link.
  using platform::PathKind;
  const PathKind kind = arg.empty() ? PathKind::kMissing : platform::KindOf(arg);
  if (kind != PathKind::kMissing && kind != PathKind::kFile && kind != PathKind::kOther) {
    *problem = Shown(arg) + " is " + platform::PathKindName(kind) + ", not a level file";
    return std::nullopt;
  }
  platform::ReadStream::Failure failure;
  std::unique_ptr<platform::ReadStream> stream;
  if (kind == PathKind::kFile) {
    stream = platform::ReadStream::Open(arg, &failure);
    if (!stream) {
      *problem = std::string("level file ") + Shown(arg) + " cannot be read: " + failure.reason;
      return std::nullopt;
    }
  }
  if (!stream && arg.find('#') != std::string_view::npos) {
    std::optional<std::string> bytes = game::level::DecodeLevelCode(arg, &reason);
    if (!bytes) *problem = std::string("the link ") + Shown(arg) + " carries no level: " + reason;
    return bytes;
  }
  if (stream) {
    if (arg.ends_with(".txt")) {
      *problem = Shown(arg) +
                 " is a level's text source; the game plays the file it compiles to: "
                 "skerrilan-level compile " +
                 platform::Printable(arg) + " -o LEVEL.lvl";
      return std::nullopt;
    }
    game::LevelBytes level = game::ReadLevelBytes(*stream);
    game::level::Refusal why;
    if (stream->Failed() || !game::level::DecodeLevel(level.Bytes, level.Size, &why)) {
      const bool large = !stream->Failed() && why.Why == game::level::Refusal::Kind::kTooLarge;
      *problem = std::string("level file ") + Shown(arg) +
                 (large ? " is too large to play: " : " is broken: ") +
                 (stream->Failed() ? "it cannot be read" : why.Text);
      return std::nullopt;
    }
    return std::move(level.Bytes);
  }
  // A name with a dot or a slash is meant as a file: what it holds as a code would only confuse.
  if (LooksLikePath(arg)) {
    *problem = kind == PathKind::kOther
                   ? std::string("level file ") + Shown(arg) + " cannot be looked into"
                   : std::string("there is no level file ") + Shown(arg);
    return std::nullopt;
  }
  std::optional<std::string> bytes = game::level::DecodeLevelCode(arg, &reason);
  if (!bytes) *problem = Shown(arg) + " is neither a level file nor a level code: " + reason;
  return bytes;
}

std::optional<std::int32_t> LevelNumberArgument(std::string_view arg) {
  // More digits than any level number has are a code's.
  constexpr std::size_t kMostDigits = 9;
  if (arg.empty() || arg.size() > kMostDigits) return std::nullopt;
  for (const char c : arg) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // An existing path comes first: a file named 5 is a level file.
  if (platform::ReadStream::Open(arg)) return std::nullopt;
  return static_cast<std::int32_t>(std::stol(std::string(arg)));
}

std::int32_t StartAtLevel::LoadProgress() {
  if (std::exchange(started_, true)) return files_.LoadProgress();
  return level_;
}

std::int32_t HighestReached(game::Storage& storage) {
  std::int32_t highest = storage.LoadProgress();
  if (const auto bytes = storage.LoadRecords()) {
    std::string problem;
    if (const auto records = game::DecodeRecords(*bytes, &problem)) {
      highest = std::max(highest, records->Highest);
    }
  }
  return highest;
}

std::unique_ptr<game::Storage> LevelArgumentStorage(std::string_view arg, std::string* problem) {
  std::optional<std::string> bytes = ReadLevelArgument(arg, problem);
  if (!bytes) return nullptr;
  // The name stands in the game's messages about the level.
  return std::make_unique<game::SingleLevelStorage>(std::move(*bytes), platform::Printable(arg));
}

bool UseLevelArgument(const Options& options, std::unique_ptr<game::Storage>* storage) {
  if (!options.level) return true;
  std::string problem;
  *storage = LevelArgumentStorage(*options.level, &problem);
  if (!*storage) {
    std::fprintf(stderr, "skerrilan: --level: %s\n", problem.c_str());
    return false;
  }
  return true;
}

}  // namespace app
