#pragma once

// What F1 shows over the picture: the level's name, clicks against par, the keys, and the rules of
// this level in words, each line's start labelled with what its factors do.

#include <cstdint>
#include <string>
#include <vector>

#include "game/records.h"
#include "game/state.h"

namespace platform {
class Canvas;
}

namespace app {

// What is known of a level beyond its records: its name, and its par and fair par (the fewest
// commits the rules allow, and the fewest without passing through an obstacle); kUnknown where
// not known.
struct LevelFacts {
  static constexpr int kUnknown = -1;
  std::string Name;
  int Par = kUnknown;
  int FairPar = kUnknown;
};

// The shipped level n's name and pars, when `bytes` are the very level shipped as n.
LevelFacts ShippedLevelFacts(std::int32_t n, const std::string& bytes);

// What one start's factors do, per axis, in words: "follows the pointer", "never moves",
// "across: mirrors; up and down: stays", "goes 2 times as far", ...
std::string FactorWords(float fx, float fy);

struct HelpPage {
  struct Label {
    float X = 0, Y = 0;  // the start it names
    std::string Text;
  };
  std::vector<std::string> Lines;  // the panel's lines, top to bottom
  std::vector<Label> Starts;
};

// The page for the level in play. `title` is how the level is called ("Level 5: Twins", "A
// shared level").
HelpPage MakeHelpPage(const game::GameState& state, const std::string& title,
                      const LevelFacts& facts, int commits, const game::Records::Best& best,
                      bool hint_used);

// The page on the closing word: no level and no rules, only the keys that act there. `shared`
// when a level given whole was played; `back` when Page Up has a level to go back to.
HelpPage MakeClosingHelpPage(bool shared, bool back);

// Draws the page over the picture already on the canvas, and leaves the canvas's colour as it
// found it (the closing word takes the colour set last).
void DrawHelpPage(platform::Canvas& canvas, const HelpPage& page);

}  // namespace app
