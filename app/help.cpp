// The F1 page's words: the factors' rule per axis, the level's facts and the keys.

#include "app/help.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/canvas.h"
#include "platform/font.h"

namespace app {

namespace {

struct ShippedRow {
  std::int32_t level;
  const char* name;
  int par, fair_par;
  const char* hex;  // the level file's bytes
};

// Made at configure time from docs/levels.md and res/lvl (app/shipped_levels.cmake).
#include "app/shipped_levels.inc"

std::string Number(float f) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", double(f));
  return text;
}

// One axis: 1 follows, -1 mirrors, 0 stays, k > 1 "k times as far", k < -1 "k times as far the
// other way", anything else as the number it is.
std::string AxisWords(float f) {
  if (f == 1) return "follows";
  if (f == -1) return "mirrors";
  if (f == 0) return "stays";
  if (f > 1) return Number(f) + " times as far";
  if (f < -1) return Number(-f) + " times as far the other way";
  return Number(f) + " times as far";
}

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 15]);
  }
  return hex;
}

std::string Count(int n) {
  return n == LevelFacts::kUnknown ? "not known" : std::to_string(n);
}

}  // namespace

LevelFacts ShippedLevelFacts(std::int32_t n, const std::string& bytes) {
  for (const ShippedRow& row : kShippedLevels) {
    if (row.level != n) continue;
    // A level file changed since the build is another level: its name and par are not these.
    if (Hex(bytes) != row.hex) return {};
    return {row.name, row.par, row.fair_par};
  }
  return {};
}

std::string FactorWords(float fx, float fy) {
  if (fx == fy) {
    if (fx == 1) return "follows the pointer";
    if (fx == 0) return "never moves";
    if (fx == -1) return "mirrors the pointer";
    return "goes " + AxisWords(fx);
  }
  return "across: " + AxisWords(fx) + "; up and down: " + AxisWords(fy);
}

HelpPage MakeHelpPage(const game::GameState& state, const std::string& title,
                      const LevelFacts& facts, int commits, const game::Records::Best& best,
                      bool hint_used) {
  HelpPage page;
  page.Lines.push_back(title);
  std::string par = "Par " + Count(facts.Par);
  if (facts.FairPar != facts.Par && facts.FairPar != LevelFacts::kUnknown) {
    par += " (fair par " + std::to_string(facts.FairPar) + ")";
  }
  std::string best_text =
      best.Plain == game::Records::kNone ? "none yet" : std::to_string(best.Plain);
  if (best.Hinted != game::Records::kNone) {
    best_text += ", with hints " + std::to_string(best.Hinted);
  }
  page.Lines.push_back("Clicks " + std::to_string(commits) + "   " + par + "   Best " + best_text +
                       (hint_used ? "   hints used" : ""));
  page.Lines.push_back("Steer every line's free end onto a ring; click to set a point.");
  page.Lines.push_back("Red: the line crosses a wall, and clicks do nothing.");
  int n = 0;
  for (std::size_t i = 0; i < state.Starts.size(); ++i) {
    const auto& start = state.Starts[i];
    if (!start || !start->Position || !start->MSFactor) continue;
    ++n;
    const std::string words = FactorWords(start->MSFactor->X, start->MSFactor->Y);
    const bool done = i < state.Lines.size() && !state.Lines[i];
    page.Lines.push_back("Line " + std::to_string(n) + ": " + words + (done ? " (done)" : ""));
    page.Starts.push_back({start->Position->X, start->Position->Y, std::to_string(n)});
  }
  int ends = 0, reached = 0;
  for (const auto& end : state.Ends) {
    if (!end) continue;
    ++ends;
    reached += end->fin != 0;
  }
  page.Lines.push_back(std::to_string(ends) + (ends == 1 ? " ring, " : " rings, ") +
                       std::to_string(reached) + " reached");
  page.Lines.push_back("Ctrl+Z/Backspace undo  Ctrl+Y redo  R restart  H hint");
  page.Lines.push_back("PgUp/PgDn level  F1 help  Esc quit");
  return page;
}

HelpPage MakeClosingHelpPage(bool shared, bool back) {
  HelpPage page;
  if (!back) {
    // The levels are missing: nothing but the way out acts.
    page.Lines = {"There is no level to play.", "F1 close  Esc quit"};
  } else if (shared) {
    page.Lines = {"The level is done.", "PgUp play it again  F1 close  Esc quit"};
  } else {
    page.Lines = {"Every level is done; the next run starts at level 1.",
                  "PgUp the last level again  F1 close  Esc quit"};
  }
  return page;
}

void DrawHelpPage(platform::Canvas& canvas, const HelpPage& page) {
  using platform::font::kGlyphHeight;
  using platform::font::kGlyphWidth;
  const std::uint32_t colour = canvas.Color();
  constexpr int kMargin = 8, kLineHeight = kGlyphHeight + 2;
  constexpr std::size_t kMostChars = (platform::Canvas::kWidth - 4 * kMargin) / kGlyphWidth;
  // The marks first, the panel over them where they meet it.
  canvas.SetColor(255, 140, 0);
  for (const auto& label : page.Starts) {
    canvas.DrawRect(label.X - 4, label.Y - 4, 9, 9);
  }
  // Each start gets a 9 by 9 square centred on its point, from X - 4 to X + 4, so the mark shows
  // even where the panel later covers the label.
  for (const auto& label : page.Starts) {
    // The label's box is its text's width plus 4 pixels, set above and to the right of the square.
    // The text sits 2 pixels in from the box's left edge and 1 pixel down.
    const float w = float(label.Text.size() * kGlyphWidth) + 4;
    canvas.SetColor(255, 255, 255);
    canvas.DrawRect(label.X + 7, label.Y - 20, w, kGlyphHeight + 2);
    canvas.SetColor(255, 140, 0);
    canvas.DrawText(label.Text.c_str(), label.X + 9, label.Y - 19);
  }
  const int lines = static_cast<int>(page.Lines.size());
  // Each line takes kLineHeight, plus a margin above and below. For example, 8 lines give 8 *
  // kLineHeight + 16.
  const float height = float(lines * kLineHeight + 2 * kMargin);
  canvas.SetColor(64, 64, 64);
  // The grey rectangle is 2 pixels larger on every side than the white panel drawn over it, which
  // leaves a grey border.
  canvas.DrawRect(kMargin - 2, kMargin - 2, platform::Canvas::kWidth - 2 * kMargin + 4, height + 4);
  canvas.SetColor(255, 255, 255);
  canvas.DrawRect(kMargin, kMargin, platform::Canvas::kWidth - 2 * kMargin, height);
  canvas.SetColor(64, 64, 64);
  for (int i = 0; i < lines; ++i) {
    // Lines are cut at kMostChars. Text starts at 2 * kMargin, and a margin is also kept on the
    // right, so a long line never runs past the panel.
    const std::string text = page.Lines[i].substr(0, kMostChars);
    canvas.DrawText(text.c_str(), 2 * kMargin, float(2 * kMargin + i * kLineHeight));
  }
  // Restores the colour read at the start. Red sits in bits 16 to 23, green in 8 to 15 and blue in
  // 0 to 7.
  canvas.SetColor(int(colour >> 16 & 0xFF), int(colour >> 8 & 0xFF), int(colour & 0xFF));
}

}  // namespace app
