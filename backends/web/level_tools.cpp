// The level tools in the page: the editor and its solver worker call the game's own level check,
// drawing and rules, and the level tool's text, warnings and solver, through these functions.
// Results are handed over as JSON or bytes in one buffer that the next call replaces.

#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/level_picture.h"
#include "app/scene.h"
#include "app/startup.h"
#include "game/files.h"
#include "game/level/level.h"
#include "game/level/level_code.h"
#include "game/level/warnings.h"
#include "game/model.h"
#include "game/solver/solver.h"
#include "platform/canvas.h"
#include "platform/image.h"
#include "platform/screen.h"

namespace {

std::string result_;

std::string Quoted(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[(c >> 4) & 0xF];
      out += kHex[c & 0xF];
    } else {
      out += c;
    }
  }
  return out + '"';
}

template <class T, class F>
std::string List(const std::vector<T>& items, F item) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + item(items[i]);
  return out + "]";
}

std::string Num(long long n) {
  return std::to_string(n);
}

std::string LevelJson(const game::level::LevelData& level) {
  std::string out = "{\"header\":[";
  for (std::size_t i = 0; i < level.Header.size(); ++i)
    out += (i ? "," : "") + Num(level.Header[i]);
  out += "],\"starts\":" + List(level.Starts, [](const game::level::StartRec& s) {
           return "[" + Num(s.X) + "," + Num(s.Y) + "," + Num(s.FX) + "," + Num(s.FY) + "]";
         });
  out += ",\"ends\":" + List(level.Ends, [](const game::level::EndRec& e) {
           return "[" + Num(e.X) + "," + Num(e.Y) + "]";
         });
  out += ",\"obstacles\":" + List(level.Obstacles, [](const game::level::ObstacleRec& o) {
           return "[" + Num(o.X) + "," + Num(o.Y) + "," + Num(o.W) + "," + Num(o.H) + "]";
         });
  std::vector<int> trailing(level.Trailing.begin(), level.Trailing.end());
  out += ",\"trailing\":" + List(trailing, [](int b) { return Num(b); });
  return out + "}";
}

std::vector<std::uint8_t> Bytes(const std::uint8_t* data, int size) {
  return {data, data + (size > 0 ? size : 0)};
}

const char* Give(std::string text) {
  result_ = std::move(text);
  return result_.c_str();
}

std::vector<std::uint8_t> rgba_;
std::shared_ptr<platform::Image> end_image_;

}  // namespace

extern "C" {

// The game's check of a level's bytes and, when it passes, the level as records with the level
// tool's warnings: {"ok":true,"level":{...},"warnings":[...]} or {"ok":false,"problem":"..."}.
EMSCRIPTEN_KEEPALIVE const char* skerrilan_check_level(const std::uint8_t* data, int size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size > 0 ? size : 0);
  std::string problem;
  if (!game::CheckLevel(bytes, "the level", &problem)) {
    return Give("{\"ok\":false,\"problem\":" + Quoted(problem) + "}");
  }
  game::level::Error error;
  const auto level = game::level::DecodeLevel(Bytes(data, size), "the level", &error);
  if (!level) return Give("{\"ok\":false,\"problem\":" + Quoted(error.Message) + "}");
  return Give("{\"ok\":true,\"level\":" + LevelJson(*level) +
              ",\"warnings\":" + List(game::level::LevelWarnings(*level), Quoted) + "}");
}

// The level's text source, or "" when the bytes are no level.
EMSCRIPTEN_KEEPALIVE const char* skerrilan_level_text(const std::uint8_t* data, int size) {
  game::level::Error error;
  const auto level = game::level::DecodeLevel(Bytes(data, size), "the level", &error);
  return Give(level ? game::level::FormatLevelText(*level) : std::string());
}

// A text source compiled: {"ok":true,"bytes":[...]} or {"ok":false,"problem":"name:line: ..."}.
EMSCRIPTEN_KEEPALIVE const char* skerrilan_compile_text(const char* text, const char* name) {
  game::level::Error error;
  const auto level = game::level::ParseLevelText(text, name, &error);
  if (!level) return Give("{\"ok\":false,\"problem\":" + Quoted(error.Message) + "}");
  std::vector<int> bytes;
  for (const auto b : game::level::EncodeLevel(*level)) bytes.push_back(b);
  return Give("{\"ok\":true,\"bytes\":" + List(bytes, [](int b) { return Num(b); }) + "}");
}

// A shared level's code, or a link holding one, through the game's decoder and check:
// {"ok":true,"bytes":[...]} or {"ok":false,"problem":"..."}.
EMSCRIPTEN_KEEPALIVE const char* skerrilan_decode_code(const char* text) {
  std::string problem;
  const auto bytes = game::DecodeLevelCode(text, &problem);
  if (!bytes) return Give("{\"ok\":false,\"problem\":" + Quoted(problem) + "}");
  std::vector<int> values(bytes->begin(), bytes->end());
  for (int& v : values) v &= 0xFF;
  return Give("{\"ok\":true,\"bytes\":" + List(values, [](int b) { return Num(b); }) + "}");
}

// Draws the level as the game shows it, with the solution's commits (x, y pairs) played in up to
// the click that would leave it, and gives 640 x 640 RGBA pixels, or null when the level or the
// solution does not play.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* skerrilan_draw_level(const std::uint8_t* data, int size,
                                                              const std::int32_t* commits,
                                                              int commit_count) {
  game::level::Error error;
  const auto level = game::level::DecodeLevel(Bytes(data, size), "the level", &error);
  if (!level) return nullptr;
  if (!end_image_) {
    std::string problem;
    end_image_ = platform::LoadImage(app::kEndImagePath, true, &problem);
    if (!end_image_) end_image_ = app::MakeDiscMarker();
  }
  std::vector<game::solver::Frame> frames;
  if (commit_count > 0) {
    std::vector<game::solver::Point> points;
    for (int i = 0; i < commit_count; ++i) points.push_back({commits[2 * i], commits[2 * i + 1]});
    frames = game::solver::SolutionFrames(points);
  }
  std::string problem;
  const auto pixels =
      app::LevelPicture(*level, commit_count > 0 ? &frames : nullptr, end_image_, &problem);
  if (!pixels) return nullptr;
  rgba_.resize(pixels->size() * 4);
  for (std::size_t i = 0; i < pixels->size(); ++i) {
    const std::uint32_t p = (*pixels)[i];
    rgba_[4 * i] = std::uint8_t(p >> 16);
    rgba_[4 * i + 1] = std::uint8_t(p >> 8);
    rgba_[4 * i + 2] = std::uint8_t(p);
    rgba_[4 * i + 3] = 255;
  }
  return rgba_.data();
}

// The solver with the bounds the shipped levels are made with: {"found":true,"par":N,
// "commits":[[x,y],...],"script":"...","states":N} or {"found":false,"why":"...","bounds":"..."}.
EMSCRIPTEN_KEEPALIVE const char* skerrilan_solve_level(const std::uint8_t* data, int size,
                                                       int fair) {
  game::level::Error error;
  const auto level = game::level::DecodeLevel(Bytes(data, size), "the level", &error);
  if (!level) return Give("{\"found\":false,\"why\":" + Quoted(error.Message) + "}");
  game::solver::SolveOptions options = game::solver::kShippedBounds;
  options.Fair = fair != 0;
  const game::solver::Solution sol = game::solver::Solve(*level, options);
  if (!sol.Found) {
    return Give("{\"found\":false,\"why\":" + Quoted(sol.Why) +
                ",\"bounds\":" + Quoted(game::solver::DescribeBounds(options)) + "}");
  }
  return Give(
      "{\"found\":true,\"par\":" + Num(long(sol.Commits.size())) + ",\"commits\":" +
      List(sol.Commits,
           [](const game::solver::Point& p) { return "[" + Num(p.X) + "," + Num(p.Y) + "]"; }) +
      ",\"states\":" + Num(sol.States) +
      ",\"script\":" + Quoted(game::solver::SolutionScript(sol)) + "}");
}

}  // extern "C"
