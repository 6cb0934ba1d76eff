#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace app {

// What the command line asks for. Without options: play, exactly as the game always has.
struct Options {
  enum class Action { kPlay, kHelp, kVersion };
  Action action = Action::kPlay;
  // Window pixels per game pixel on each axis; 0 for "auto": the largest that fits the screen.
  int scale = 1;
  // --level: one level to play instead of the levels beside the game, as a level file, a level's
  // code or a link carrying one; read and checked only by start-up (ReadLevelArgument).
  std::optional<std::string> level;
};

inline constexpr int kMaxScale = 8;

struct ParsedOptions {
  std::optional<Options> options;  // none when the command line is wrong
  std::string error;               // why, for the one line before "try --help"
};

// The arguments after the program's name. Pure: reads nothing, opens nothing.
ParsedOptions ParseOptions(std::span<const std::string_view> args);

// The usage and the controls, for --help.
std::string Usage(std::string_view program);

}  // namespace app
