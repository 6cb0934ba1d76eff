// Solution scripts: a solution as the player's frames, read and written as text.

#include "game/solver/script.h"

#include <charconv>
#include <sstream>

namespace game::solver {

namespace {

bool ParseCoord(std::string_view t, int* v) {
  const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), *v);
  return ec == std::errc() && p == t.data() + t.size();
}

}  // namespace

std::optional<std::vector<Frame>> ParseScript(std::string_view text, const std::string& name,
                                              std::string* error) {
  std::vector<Frame> frames;
  std::istringstream in{std::string(text)};
  std::string raw;
  int line_no = 0;
  while (std::getline(in, raw)) {
    ++line_no;
    if (const auto hash = raw.find('#'); hash != std::string::npos) raw.resize(hash);
    std::istringstream words(raw);
    std::vector<std::string> tok;
    for (std::string w; words >> w;) tok.push_back(w);
    if (tok.empty()) continue;
    auto fail = [&](const std::string& m) {
      *error = name + ":" + std::to_string(line_no) + ": " + m;
      return std::nullopt;
    };
    Frame f;
    f.Line = line_no;
    if (tok[0] == "click") {
      if (tok.size() != 1) return fail("click takes no arguments");
      f.What = Frame::Kind::kClick;
    } else if (tok[0] == "move") {
      if (tok.size() != 3) return fail("move takes 2 numbers, X and Y");
      if (!ParseCoord(tok[1], &f.X) || !ParseCoord(tok[2], &f.Y)) {
        return fail("move needs whole-number coordinates");
      }
      f.What = Frame::Kind::kMove;
    } else {
      return fail("unknown frame '" + tok[0] + "' (expected move or click)");
    }
    frames.push_back(f);
  }
  return frames;
}

std::string FormatScript(const std::vector<Frame>& frames, const std::string& header_comment) {
  std::ostringstream out;
  if (!header_comment.empty()) {
    std::istringstream lines(header_comment);
    for (std::string l; std::getline(lines, l);) out << "# " << l << '\n';
  }
  for (const auto& f : frames) {
    if (f.What == Frame::Kind::kMove) {
      out << "move " << f.X << ' ' << f.Y << '\n';
    } else {
      out << "click\n";
    }
  }
  return out.str();
}

}  // namespace game::solver
