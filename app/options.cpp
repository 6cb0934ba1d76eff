// Parsing the command line, the usage text and the scale note.
#include "app/options.h"

#include "platform/canvas.h"
#include "platform/printable.h"

namespace app {

namespace {

using platform::kMaxScale;

// "auto" or a whole number from 1 to kMaxScale, written plainly (no sign, no leading zero).
std::optional<int> ScaleValue(std::string_view v) {
  static_assert(kMaxScale < 10, "one digit");
  if (v == "auto") return platform::kAutoScale;
  // A single character from '1' up to the digit of kMaxScale: "3" gives 3, while "03", "+3" and
  // "12" fail the size test and "0" fails the range test.
  if (v.size() != 1 || v[0] < '1' || v[0] > '0' + kMaxScale) return std::nullopt;
  return v[0] - '0';
}

// This is built once, before main, and shared by both --scale messages, so the range they name
// always follows kMaxScale.
const std::string kScaleValues =
    "a whole number from 1 to " + std::to_string(kMaxScale) + ", or auto";

// A word of the command line in a message: quoted, its control characters escaped.
std::string Quoted(std::string_view arg) {
  return "'" + platform::Printable(arg) + "'";
}

}  // namespace

// The arguments are read left to right, and the first bad one returns with only error set, so
// options stays empty. A later option of the same kind overrides an earlier one: "--scale 2
// --scale 3" gives 3, and "--help --version" gives kVersion.
ParsedOptions ParseOptions(std::span<const std::string_view> args) {
  ParsedOptions parsed;
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      options.action = Options::Action::kHelp;
    } else if (arg == "--version") {
      options.action = Options::Action::kVersion;
    } else if (arg == "--scale" || arg.starts_with("--scale=")) {
      std::string_view value;
      if (arg == "--scale") {
        // When "--scale" is the last word, it is refused here rather than reading past the end of
        // args.
        if (i + 1 == args.size()) {
          parsed.error = "--scale needs a value: " + kScaleValues;
          return parsed;
        }
        // The next word is taken as the value whatever it starts with, and i steps past it so the
        // loop does not read it again as an option.
        value = args[++i];
      } else {
        // 8 is the length of "--scale=", so "--scale=4" gives "4", and a bare "--scale=" gives an
        // empty value that ScaleValue refuses.
        value = arg.substr(8);
      }
      const std::optional<int> scale = ScaleValue(value);
      if (!scale) {
        parsed.error = "--scale takes " + kScaleValues + ", not " + Quoted(value);
        return parsed;
      }
      options.scale = *scale;
    } else if (arg == "--level" || arg.starts_with("--level=")) {
      if (arg == "--level") {
        if (i + 1 == args.size()) {
          parsed.error = "--level needs a value: a level file, a level code or a link to one";
          return parsed;
        }
        // Unlike --daily, --level takes the next word even when it starts with "-". The value is
        // only stored here, for start-up to check.
        options.level = std::string(args[++i]);
      } else {
        // "--level=" is also 8 characters long, so a bare "--level=" stores an empty string, which
        // still counts as a level given.
        options.level = std::string(arg.substr(8));
      }
    } else if (arg == "--daily" || arg.starts_with("--daily=")) {
      // The date is optional: a word that is no option after --daily is its date.
      if (arg != "--daily") {
        // "--daily=" is also 8 characters long, so a bare "--daily=" stores "", the same as plain
        // --daily.
        options.daily = std::string(arg.substr(8));
      } else if (i + 1 < args.size() && !args[i + 1].starts_with("-")) {
        options.daily = std::string(args[++i]);
      } else {
        options.daily = "";
      }
    } else {
      parsed.error = "unknown option " + Quoted(arg);
      return parsed;
    }
  }
  // This is checked after the loop, so the order of the two options makes no difference. It is
  // refused even with --help, since the action is not looked at here.
  if (options.daily && options.level) {
    parsed.error = "--daily and --level each name the level to play; give one of them";
    return parsed;
  }
  parsed.options = options;
  return parsed;
}

std::string Usage(std::string_view program) {
  // The second usage line is indented by the program name's width in spaces, so its options line
  // up under those of the first line.
  const std::string p(program);
  return "usage: " + p + " [--scale N | --scale auto]\n" + "       " + std::string(p.size(), ' ') +
         " [--level FILE|CODE|LINK|N | --daily [YYYY-MM-DD]]\n" + "       " + p +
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
         "  Ctrl+Z       takes back the last click that committed (Backspace too); Ctrl+Y or\n"
         "               Ctrl+Shift+Z commits it again\n"
         "  H            rings in blue where the next click of a shortest solution puts each\n"
         "               free end; H again hides it\n"
         "  Page Up/Down the level before or after, among those reached\n"
         "  F1           shows and hides the level's rules, the clicks against par and your\n"
         "               best, and the keys\n"
         "  Escape       ends the game; the level reached is kept in the file \"progress\"\n"
         "               beside the game, or in the user's data folder where the game cannot\n"
         "               write beside itself or is installed for the whole system, and\n"
         "               restored at the next start\n"
         "\n"
         "Options:\n"
         "  --scale N    a window N times 640 pixels square, each pixel of the game an N x N\n"
         "               block, N from 1 to 8 (the largest that fits where the screen is\n"
         "               smaller); auto: the largest that fits 80 % of the screen's height.\n"
         "               The pointer moves the game by one pixel per N of its own.\n"
         "  --level L    plays one level, then the closing word, and leaves the level reached\n"
         "               as it was. L is a level file (.lvl), a level's code, a link that\n"
         "               ends in #level=CODE, or a file holding such a code or link (for a\n"
         "               code too long for the command line)\n"
         "  --level N    starts at level N, if it has been reached, and plays on from there\n"
         "  --daily      plays today's level, made from the date (UTC), the same for every\n"
         "               player that day; then the closing word. It leaves the level reached\n"
         "               and the records as they were, and keeps its best clicks per date in\n"
         "               the file \"daily\" beside \"progress\"\n"
         "  --daily D    plays the daily level of the date D, written YYYY-MM-DD: a day missed,\n"
         "               or one to play again\n"
         "  --help       prints this and exits\n"
         "  --version    prints the version and exits\n";
}

std::string ScaleNote(int asked, int shown, int screen_width, int screen_height) {
  // No note is made for auto, or when the window got at least the scale asked. Otherwise both
  // sides of the asked window are given as Canvas::kWidth times the asked scale, followed by the
  // screen's room and the scale shown.
  if (asked == platform::kAutoScale || shown >= asked) return "";
  const auto side = [](int scale) { return std::to_string(platform::Canvas::kWidth * scale); };
  return "--scale " + std::to_string(asked) + " makes a window of " + side(asked) + " x " +
         side(asked) + " pixels, larger than the screen's " + std::to_string(screen_width) + " x " +
         std::to_string(screen_height) + "; playing at --scale " + std::to_string(shown);
}

}  // namespace app
