// The command line of the desktop game: what it asks for, its usage, and notes on what it got.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/window_scale.h"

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
  // --daily: the daily level of a date as written ("" for today's UTC date), checked by start-up.
  std::optional<std::string> daily;
};

struct ParsedOptions {
  std::optional<Options> options;  // none when the command line is wrong
  std::string error;               // why, for the one line before "try --help"
};

// The arguments after the program's name. Pure: reads nothing, opens nothing.
ParsedOptions ParseOptions(std::span<const std::string_view> args);

// The line after every refusal of the command line, which ends with the usage status.
inline constexpr const char* kTryHelp = "Try 'skerrilan --help' for more information.";

// The usage and the controls, for --help.
std::string Usage(std::string_view program);

// The line that tells the player a --scale N gave way to a smaller scale `shown`, on a screen with
// that usable room in pixels; empty when the window took the scale asked (or "auto" was asked).
std::string ScaleNote(int asked, int shown, int screen_width, int screen_height);

}  // namespace app
