#include "app/options.h"

namespace app {

ParsedOptions ParseOptions(std::span<const std::string_view> args) {
  ParsedOptions parsed;
  Options options;
  for (const std::string_view arg : args) {
    if (arg == "--help" || arg == "-h") {
      options.action = Options::Action::kHelp;
    } else if (arg == "--version") {
      options.action = Options::Action::kVersion;
    } else {
      parsed.error = "unknown option '" + std::string(arg) + "'";
      return parsed;
    }
  }
  parsed.options = options;
  return parsed;
}

std::string Usage(std::string_view program) {
  const std::string p(program);
  return "usage: " + p + "\n" + "       " + p +
         " --help | --version\n"
         "\n"
         "Steer the free end of every line at once with the mouse; each line moves it by its own\n"
         "factor on each axis. Lead every line to an end point around the grey walls.\n"
         "\n"
         "Controls:\n"
         "  mouse        moves every free end by the motion times its line's factors\n"
         "  left click   commits every segment (not while one is red, inside a wall); a free\n"
         "               end within 10 pixels of an end point finishes its line there; with\n"
         "               every line finished, the next click loads the next level\n"
         "  R            starts the level again from its beginning\n"
         "  Escape       ends the game; the level reached is kept in the file \"progress\"\n"
         "               beside the game and restored at the next start\n"
         "\n"
         "Options:\n"
         "  --help       prints this and exits\n"
         "  --version    prints the version and exits\n";
}

}  // namespace app
