// The solution scripts: "move X Y" and "click" lines, read and written without string streams,
// which would bring the C++ locale library into every statically linked program.

#include "game/solver/script.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

namespace game::solver {

namespace {

bool ParseCoord(std::string_view t, int* v) {
  const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), *v);
  return ec == std::errc() && p == t.data() + t.size();
}

// The lines of text as std::getline gives them: split at each '\n', no empty line after a last
// one.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// The words of a line, split at white space as a stream's >> splits them.
std::vector<std::string> Words(std::string_view line) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  std::vector<std::string> words;
  for (std::size_t at = line.find_first_not_of(kSpace); at != std::string_view::npos;
       at = line.find_first_not_of(kSpace, at)) {
    const std::size_t end = std::min(line.find_first_of(kSpace, at), line.size());
    words.emplace_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

}  // namespace

std::optional<std::vector<Frame>> ParseScript(std::string_view text, const std::string& name,
                                              std::string* error) {
  std::vector<Frame> frames;
  int line_no = 0;
  for (std::string_view raw : Lines(text)) {
    ++line_no;
    if (const auto hash = raw.find('#'); hash != std::string_view::npos) raw = raw.substr(0, hash);
    const std::vector<std::string> tok = Words(raw);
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
  std::string out;
  for (const std::string_view l : Lines(header_comment)) ((out += "# ") += l) += '\n';
  for (const auto& f : frames) {
    if (f.What == Frame::Kind::kMove) {
      out += "move " + std::to_string(f.X) + ' ' + std::to_string(f.Y) + '\n';
    } else {
      out += "click\n";
    }
  }
  return out;
}

}  // namespace game::solver
