#pragma once

// A solution as the player's input, one frame a line:
//   move X Y   the pointer jumps to window position (X, Y) in this frame, no press
//   click      one left press in a frame without motion
// `#` starts a comment. The pointer starts where the level puts it, on the first start.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game::solver {

struct Frame {
  enum class Kind { kMove, kClick };
  Kind What = Kind::kClick;
  int X = 0, Y = 0;  // kMove only
  int Line = 0;      // source line, for messages; 0 when made in code
  bool operator==(const Frame& o) const { return What == o.What && X == o.X && Y == o.Y; }
};

std::optional<std::vector<Frame>> ParseScript(std::string_view text, const std::string& name,
                                              std::string* error);
std::string FormatScript(const std::vector<Frame>& frames, const std::string& header_comment);

}  // namespace game::solver
