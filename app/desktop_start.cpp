// The desktop's steps before its window opens: the command line, --level or --daily, the game's
// folder and its files.

#include "app/desktop_start.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "app/daily_play.h"
#include "app/level_argument.h"
#include "game/daily.h"
#include "platform/process.h"

namespace app {
namespace {

constexpr int kExitUsage = 2;

// A refusal of the command line: its one line, then where to read what is accepted.
void SayRefused(const std::string& line) {
  std::fprintf(stderr, "skerrilan: %s\n%s\n", line.c_str(), kTryHelp);
}

// The date --daily asks for, today's UTC date when it names none; nothing, said in one line, when
// it is no date.
std::optional<game::DailyDate> DailyDateAsked(const std::string& text) {
  if (text.empty()) return TodayUtc();
  std::string problem;
  std::optional<game::DailyDate> date = game::ParseDailyDate(text, &problem);
  if (!date) SayRefused("--daily: " + problem);
  return date;
}

}  // namespace

DesktopStart PrepareDesktop(std::span<const std::string_view> args, const char* version,
                            game::KeptIn kept_in) {
  DesktopStart start;
  const ParsedOptions parsed = ParseOptions(args);
  if (!parsed.options) {
    SayRefused(parsed.error);
    start.exit_status = kExitUsage;
    return start;
  }
  start.options = *parsed.options;
  switch (start.options.action) {
    case Options::Action::kHelp:
      std::fputs(Usage("skerrilan").c_str(), stdout);
      start.exit_status = 0;
      return start;
    case Options::Action::kVersion:
      std::printf("skerrilan %s\n", version);
      start.exit_status = 0;
      return start;
    case Options::Action::kPlay:
      break;
  }

  // A relative --level path names a file from where the player started the game; a bare number
  // is a shipped level, checked against the levels reached once the game's folder is known.
  const std::optional<std::int32_t> number =
      start.options.level ? LevelNumberArgument(*start.options.level) : std::nullopt;
  if (!number && !UseLevelArgument(start.options, &start.one_level)) {
    start.exit_status = kExitUsage;
    return start;
  }

  std::string reason;
  const bool beside_executable = platform::ChangeToExecutableDir(&reason);
  if (!beside_executable) {
    std::fprintf(stderr, "skerrilan: warning: %s; using the current directory\n", reason.c_str());
  }
  start.files = std::make_unique<game::FileStorage>(
      beside_executable ? platform::ExecutableDir() : "", platform::UserDataDirs(), kept_in);
  if (start.options.daily) {
    const std::optional<game::DailyDate> date = DailyDateAsked(*start.options.daily);
    if (!date) {
      start.exit_status = kExitUsage;
      return start;
    }
    // Where the progress is kept, the bests are kept beside it.
    start.files->LoadProgress();
    start.daily = date;
  }
  if (number) {
    const std::int32_t highest = HighestReached(*start.files);
    if (*number < 1 || *number > highest || !start.files->ReadLevel(*number)) {
      SayRefused("--level: level " + std::to_string(*number) +
                 " has not been reached; the levels reached are 1 to " +
                 std::to_string(std::max(highest, 1)));
      start.exit_status = kExitUsage;
      return start;
    }
    start.one_level = std::make_unique<StartAtLevel>(*start.files, *number);
  }
  return start;
}

}  // namespace app
