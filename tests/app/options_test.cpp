/*
 * Checks the command-line parser, the usage text and the note given when an asked scale is
 * lowered. ParseOptions turns a list of arguments either into options (an action, a scale, an
 * optional level and an optional daily value) or into an error text. A table of cases drives one
 * parametrized test, which compares every field on success and looks for a part of the error text
 * on refusal. Usage and ScaleNote are plain functions with a test each.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"

namespace {

using Action = app::Options::Action;

// The defaults are those of a plain run: scale 1 and neither level nor daily; daily as an empty
// string means --daily given without a date.
struct OptionCase {
  const char* name;
  std::vector<std::string_view> args;
  bool ok;
  Action action;
  const char* error;  // a part of the message, when not ok
  int scale = 1;
  std::optional<std::string> level = std::nullopt;
  std::optional<std::string> daily = std::nullopt;
};

class ParseOptionsCases : public ::testing::TestWithParam<OptionCase> {};

TEST_P(ParseOptionsCases, GiveTheActionOrSayWhatIsWrong) {
  const OptionCase& c = GetParam();
  const app::ParsedOptions parsed = app::ParseOptions(c.args);
  // The error text is printed when the outcome differs, so an unexpected refusal shows its reason.
  ASSERT_EQ(parsed.options.has_value(), c.ok) << parsed.error;
  if (c.ok) {
    // On success every field is compared, including the defaults a case leaves alone.
    EXPECT_EQ(parsed.options->action, c.action);
    EXPECT_EQ(parsed.options->scale, c.scale);
    EXPECT_EQ(parsed.options->level, c.level);
    EXPECT_EQ(parsed.options->daily, c.daily);
  } else {
    // Only a part of the message is required, so the wording around the named argument may change.
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
  }
}

// In these cases --scale takes 1 to 8 or auto, read as 0, while a written 0, a leading zero, a
// fraction or a sign is refused. The last --scale wins, and --daily takes a following word as its
// date unless that word is an option.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseOptionsCases,
    ::testing::Values(
        OptionCase{"NoneIsPlay", {}, true, Action::kPlay, ""},
        OptionCase{"Help", {"--help"}, true, Action::kHelp, ""},
        OptionCase{"ShortHelp", {"-h"}, true, Action::kHelp, ""},
        OptionCase{"Version", {"--version"}, true, Action::kVersion, ""},
        OptionCase{"Unknown", {"--fullscreen"}, false, Action::kPlay, "--fullscreen"},
        OptionCase{"PlainWord", {"level3"}, false, Action::kPlay, "level3"},
        OptionCase{"Scale", {"--scale", "2"}, true, Action::kPlay, "", 2},
        OptionCase{"ScaleWithEquals", {"--scale=8"}, true, Action::kPlay, "", 8},
        OptionCase{"ScaleAuto", {"--scale", "auto"}, true, Action::kPlay, "", 0},
        OptionCase{"LastScaleCounts", {"--scale=3", "--scale", "1"}, true, Action::kPlay, "", 1},
        OptionCase{"ScaleZero", {"--scale", "0"}, false, Action::kPlay, "'0'"},
        OptionCase{"ScaleNine", {"--scale", "9"}, false, Action::kPlay, "'9'"},
        OptionCase{"ScaleLeadingZero", {"--scale", "02"}, false, Action::kPlay, "'02'"},
        OptionCase{"ScaleFraction", {"--scale=1.5"}, false, Action::kPlay, "'1.5'"},
        OptionCase{"ScaleNegative", {"--scale", "-2"}, false, Action::kPlay, "'-2'"},
        OptionCase{"ScaleWithoutValue", {"--scale"}, false, Action::kPlay, "needs a value"},
        OptionCase{"ScaleEmpty", {"--scale="}, false, Action::kPlay, "''"},
        OptionCase{"UnknownAfterAGoodOne", {"--help", "--bogus"}, false, Action::kPlay, "--bogus"},
        OptionCase{"Level", {"--level", "17.lvl"}, true, Action::kPlay, "", 1, "17.lvl"},
        OptionCase{"LevelWithEqualsAndScale",
                   {"--level=AQAA", "--scale", "2"},
                   true,
                   Action::kPlay,
                   "",
                   2,
                   "AQAA"},
        // A link's '#' and '=' are the value's, not the option's.
        OptionCase{"LevelLink",
                   {"--level", "http://h/#level=AQ"},
                   true,
                   Action::kPlay,
                   "",
                   1,
                   "http://h/#level=AQ"},
        OptionCase{"LevelWithoutValue", {"--level"}, false, Action::kPlay, "needs a value"},
        // --daily's date is optional and checked at start-up: any word that is no option.
        OptionCase{"DailyToday", {"--daily"}, true, Action::kPlay, "", 1, std::nullopt, ""},
        OptionCase{"DailyThenAnOption",
                   {"--daily", "--scale", "2"},
                   true,
                   Action::kPlay,
                   "",
                   2,
                   std::nullopt,
                   ""},
        OptionCase{"DailyDate",
                   {"--daily", "2026-12-17"},
                   true,
                   Action::kPlay,
                   "",
                   1,
                   std::nullopt,
                   "2026-12-17"},
        OptionCase{"DailyWithEquals",
                   {"--daily=yesterday"},
                   true,
                   Action::kPlay,
                   "",
                   1,
                   std::nullopt,
                   "yesterday"},
        OptionCase{"DailyAndLevel",
                   {"--daily", "--level", "3"},
                   false,
                   Action::kPlay,
                   "--daily and --level each name the level to play"},
        // An argument echoed in the message stays on its one line and cannot steer a terminal.
        OptionCase{"UnknownWithNewline",
                   {"--x\nskerrilan: all is well"},
                   false,
                   Action::kPlay,
                   "unknown option '--x\\nskerrilan: all is well'"},
        OptionCase{"ScaleWithEscapeSequence",
                   {"--scale=\x1b[2J"},
                   false,
                   Action::kPlay,
                   "not '\\x1b[2J'"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each part must appear somewhere in the text; the spaces around R and H make them count only
// where they stand alone as keys.
TEST(Usage, NamesTheProgramTheOptionsAndTheControls) {
  const std::string usage = app::Usage("skerrilan");
  for (const char* part : {"usage: skerrilan", "--help", "--version", "--daily", "Escape", "left click",
                           "  R  ", "--scale", "--level", "Ctrl+Z", "Backspace", "Ctrl+Y",
                           "Ctrl+Shift+Z", "  H  ", "Page Up/Down", "F1"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
}

// ScaleNote gets the asked scale (0 for auto), the scale in use and the screen's width and height,
// and says something only when an asked scale was lowered.
TEST(ScaleNote, SaysWhenTheAskedScaleGaveWay) {
  const struct {
    const char* what;
    int asked, shown;
    std::string note;
  } cases[] = {
      {"taken as asked", 2, 2, ""},
      {"auto is never a note", 0, 1, ""},
      {"cut down", 2, 1,
       "--scale 2 makes a window of 1280 x 1280 pixels, larger than the screen's 1280 x 1024; "
       "playing at --scale 1"},
  };
  // In the cut-down case a window of 1280 × 1280 at scale 2 exceeds the 1280 × 1024 screen, so
  // scale 1 is used and the note says so.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(app::ScaleNote(c.asked, c.shown, 1280, 1024), c.note);
  }
}

}  // namespace
