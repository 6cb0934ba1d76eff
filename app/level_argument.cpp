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

// A file that holds a code or a link: a code too long for one command-line argument is passed
// so. Its size is bounded by the largest level's code and room for a link's address before it.
constexpr std::int64_t kMostCodeFileBytes = game::level::kMostCodeCharacters + 4096;

// The one word a code file holds, the white space around it dropped; nothing when the bytes are
// not one word of printable ASCII, as a level file's bytes are not.
std::optional<std::string_view> OneWord(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(kSpace) - first + 1);
  for (const char c : text) {
    if (c < '!' || c > '~') return std::nullopt;
  }
  return text;
}

// Why a code or a link that is no level is refused: the player's words first, the detail after.
std::string Damaged(const std::string& what, const std::string& reason) {
  return what + " is damaged or cut short (" + reason + ")";
}

// The level of a link or a code; a link without "#level=" carries none, which is no damage.
std::optional<std::string> DecodeCode(std::string_view text, const std::string& what,
                                      std::string* problem) {
  std::string reason;
  std::optional<std::string> bytes = game::level::DecodeLevelCode(text, &reason);
  if (bytes) return bytes;
  if (text.find('#') != std::string_view::npos && text.find("#level=") == std::string_view::npos) {
    *problem = what + " carries no level: " + reason;
  } else {
    *problem = Damaged(what, reason);
  }
  return std::nullopt;
}

// Text, not a level file's bytes: no control character but white space, and more than white
// space. A level file's small numbers put zero bytes in it.
bool IsText(std::string_view bytes) {
  bool word = false;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t' && c != '\r' && c != '\n') || u == 0x7F) return false;
    word = word || u > 0x20;
  }
  return word;
}

// The level a file holds: a level file's bytes, or one level code or link as text.
std::optional<std::string> LevelFromFile(platform::ReadStream& stream, std::string_view arg,
                                         std::string* problem) {
  const bool source = arg.ends_with(".txt");
  game::LevelBytes level;
  game::level::Refusal why;
  // The level file's own check comes first, but for a text source, which is never one.
  if (!source) {
    level = game::ReadLevelBytes(stream);
    if (!stream.Failed() && game::level::DecodeLevel(level.Bytes, level.Size, &why)) {
      return std::move(level.Bytes);
    }
  }
  // A file that is none may hold a code or a link, one word with white space around it.
  bool text = false;
  if (!stream.Failed() && stream.Size() <= kMostCodeFileBytes) {
    const std::string bytes = level.Bytes + stream.Read(stream.Remaining());
    if (!stream.Failed()) {
      if (const auto word = OneWord(bytes)) {
        const bool link = word->find('#') != std::string_view::npos;
        return DecodeCode(*word, (link ? "the link in " : "the level code in ") + Shown(arg),
                          problem);
      }
      text = IsText(bytes);
    }
  }
  if (source) {
    *problem = Shown(arg) +
               " is a level's text source; the game plays the file it compiles to: "
               "skerrilan-level compile " +
               platform::Printable(arg) + " -o LEVEL.lvl";
  } else if (text) {
    *problem =
        Shown(arg) + " holds text, but neither a level file's bytes nor one level code or link";
  } else {
    const bool large = !stream.Failed() && why.Why == game::level::Refusal::Kind::kTooLarge;
    *problem = std::string("level file ") + Shown(arg) +
               (large ? " is too large to play: " : " is broken: ") +
               (stream.Failed() ? "it cannot be read" : why.Text);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ReadLevelArgument(std::string_view arg, std::string* problem) {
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
    return DecodeCode(arg, "the link " + Shown(arg), problem);
  }
  if (stream) return LevelFromFile(*stream, arg, problem);
  // A name with a dot or a slash is meant as a file: what it holds as a code would only confuse.
  if (LooksLikePath(arg)) {
    *problem = kind == PathKind::kOther
                   ? std::string("level file ") + Shown(arg) + " cannot be looked into"
                   : std::string("there is no level file ") + Shown(arg);
    return std::nullopt;
  }
  if (!OneWord(arg)) {
    *problem = arg.find_first_not_of(" \t\r\n") == std::string_view::npos
                   ? std::string("the value is empty: it names no level file, level code or link")
                   : "there is no level file " + Shown(arg) + ", and it is no level code or link";
    return std::nullopt;
  }
  return DecodeCode(arg, "there is no level file " + Shown(arg) + ", and as a level code it",
                    problem);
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
    std::fprintf(stderr, "skerrilan: --level: %s\n%s\n", problem.c_str(), kTryHelp);
    return false;
  }
  return true;
}

}  // namespace app
