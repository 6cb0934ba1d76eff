#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"

namespace {

using Action = app::Options::Action;

struct OptionCase {
  const char* name;
  std::vector<std::string_view> args;
  bool ok;
  Action action;
  const char* error;  // a part of the message, when not ok
};

class ParseOptionsCases : public ::testing::TestWithParam<OptionCase> {};

TEST_P(ParseOptionsCases, GiveTheActionOrSayWhatIsWrong) {
  const OptionCase& c = GetParam();
  const app::ParsedOptions parsed = app::ParseOptions(c.args);
  ASSERT_EQ(parsed.options.has_value(), c.ok) << parsed.error;
  if (c.ok) {
    EXPECT_EQ(parsed.options->action, c.action);
  } else {
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseOptionsCases,
    ::testing::Values(
        OptionCase{"NoneIsPlay", {}, true, Action::kPlay, ""},
        OptionCase{"Help", {"--help"}, true, Action::kHelp, ""},
        OptionCase{"ShortHelp", {"-h"}, true, Action::kHelp, ""},
        OptionCase{"Version", {"--version"}, true, Action::kVersion, ""},
        OptionCase{"Unknown", {"--fullscreen"}, false, Action::kPlay, "--fullscreen"},
        OptionCase{"PlainWord", {"level3"}, false, Action::kPlay, "level3"},
        OptionCase{"UnknownAfterAGoodOne", {"--help", "--bogus"}, false, Action::kPlay, "--bogus"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Usage, NamesTheProgramTheOptionsAndTheControls) {
  const std::string usage = app::Usage("skerrilan");
  for (const char* part : {"usage: skerrilan", "--help", "--version", "Escape", "left click", "  R  "}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
}

}  // namespace
