// skerrilan-level: compile, dump, render and solve level files.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/level_picture.h"
#include "game/level/level.h"
#include "game/level/level_code.h"
#include "game/solver/script.h"
#include "game/solver/solver.h"
#include "platform/canvas.h"
#include "platform/image.h"
#include "tools/common/png_write.h"

#ifndef SKERRILAN_DEFAULT_END_IMAGE
#define SKERRILAN_DEFAULT_END_IMAGE "res/gfx/end.png"
#endif

namespace {

constexpr int kOk = 0, kBadInput = 1, kUsage = 2;

constexpr const char* kHelp = R"(usage: skerrilan-level COMMAND [ARGS]

Commands:
  compile IN.txt -o OUT.lvl      build a level file from its text source
  dump IN.lvl [-o OUT.txt]       write a level file as text (stdout by default); compiling
                                 the text gives the same bytes back
  render IN -o OUT.png [--solution SCRIPT] [--end-image PNG]
                                 draw the level as the game does, with a solution played in
  solve IN [-o SCRIPT] [--grid N] [--max-commits N] [--max-states N] [--max-tests N]
           [--max-mb N] [--fair]
                                 find the fewest commits (the par) and write them as an
                                 input script; also reports any single-commit solution.
                                 With --fair no segment may cross an obstacle between the
                                 game's samples, as steep and vertical moves can in the game.
                                 The search stops at N states, N segment tests or N MB of
                                 memory (defaults 4000000, 200000000, 256) and says so
  code IN                        print the level's code, which a link to the game carries
                                 after "#level=" and "skerrilan --level" takes
  --help                         show this text

IN may be a level file or, when its name ends in .txt, a text source.
Exit status: 0 success, 1 bad input or no solution, 2 usage error.
)";

int Usage(const std::string& message) {
  std::fprintf(stderr, "skerrilan-level: %s\nTry 'skerrilan-level --help'.\n", message.c_str());
  return kUsage;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return kBadInput;
}

struct Args {
  std::vector<std::string> Positional;
  std::optional<std::string> Out, Solution, EndImage;
  std::optional<int> Grid, MaxCommits;
  std::optional<long long> MaxStates, MaxTests, MaxMegabytes;
  bool Fair = false;
};

// Parses what follows the command; every option takes one value.
bool ParseArgs(int argc, char** argv, const std::vector<std::string_view>& allowed, Args* args,
               std::string* problem) {
  for (int i = 2; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--fair" && std::find(allowed.begin(), allowed.end(), a) != allowed.end()) {
      args->Fair = true;
      continue;
    }
    if (a.size() > 1 && a[0] == '-') {
      bool known = false;
      for (auto o : allowed) known = known || o == a;
      if (!known) {
        *problem = "unknown option '" + std::string(a) + "' for " + argv[1];
        return false;
      }
      if (i + 1 >= argc) {
        *problem = "option '" + std::string(a) + "' needs a value";
        return false;
      }
      const std::string v = argv[++i];
      auto number = [&](long long lo, long long hi, long long* out) {
        char* end = nullptr;
        errno = 0;
        const long long n = std::strtoll(v.c_str(), &end, 10);
        if (v.empty() || *end != '\0' || errno != 0 || n < lo || n > hi) {
          *problem = "option '" + std::string(a) + "' needs a number from " + std::to_string(lo) +
                     " to " + std::to_string(hi) + ", got '" + v + "'";
          return false;
        }
        *out = n;
        return true;
      };
      long long n = 0;
      if (a == "-o") {
        args->Out = v;
      } else if (a == "--solution") {
        args->Solution = v;
      } else if (a == "--end-image") {
        args->EndImage = v;
      } else if (a == "--grid") {
        if (!number(4, 320, &n)) return false;
        args->Grid = int(n);
      } else if (a == "--max-commits") {
        if (!number(1, 100, &n)) return false;
        args->MaxCommits = int(n);
      } else if (a == "--max-states") {
        if (!number(1, 1'000'000'000, &n)) return false;
        args->MaxStates = n;
      } else if (a == "--max-tests") {
        if (!number(1, 1'000'000'000'000, &n)) return false;
        args->MaxTests = n;
      } else if (a == "--max-mb") {
        if (!number(1, 1'000'000, &n)) return false;
        args->MaxMegabytes = n;
      }
    } else {
      args->Positional.emplace_back(a);
    }
  }
  return true;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::optional<game::level::LevelData> LoadAny(const std::string& path, std::string* error) {
  game::level::Error e;
  auto bytes = game::level::ReadFileBytes(path, &e);
  if (!bytes) {
    *error = e.Message;
    return std::nullopt;
  }
  auto level =
      EndsWith(path, ".txt")
          ? game::level::ParseLevelText(
                std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), path,
                &e)
          : game::level::DecodeLevel(*bytes, path, &e);
  if (!level) *error = e.Message;
  return level;
}

bool WriteText(const std::optional<std::string>& path, const std::string& text,
               std::string* error) {
  if (!path || *path == "-") {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0;
  }
  game::level::Error e;
  if (!game::level::WriteFileBytes(*path, std::vector<std::uint8_t>(text.begin(), text.end()),
                                   &e)) {
    *error = e.Message;
    return false;
  }
  return true;
}

int Compile(const Args& args) {
  if (args.Positional.size() != 1) return Usage("compile takes one input file");
  if (!args.Out) return Usage("compile needs -o OUT.lvl");
  game::level::Error e;
  const auto& in = args.Positional[0];
  auto bytes = game::level::ReadFileBytes(in, &e);
  if (!bytes) return Fail(e.Message);
  auto level = game::level::ParseLevelText(
      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), in, &e);
  if (!level) return Fail(e.Message);
  if (!game::level::WriteFileBytes(*args.Out, game::level::EncodeLevel(*level), &e))
    return Fail(e.Message);
  return kOk;
}

int Dump(const Args& args) {
  if (args.Positional.size() != 1) return Usage("dump takes one input file");
  game::level::Error e;
  const auto& in = args.Positional[0];
  auto bytes = game::level::ReadFileBytes(in, &e);
  if (!bytes) return Fail(e.Message);
  auto level = game::level::DecodeLevel(*bytes, in, &e);
  if (!level) return Fail(e.Message);
  std::string error;
  if (!WriteText(args.Out, game::level::FormatLevelText(*level), &error)) return Fail(error);
  return kOk;
}

int Render(const Args& args) {
  if (args.Positional.size() != 1) return Usage("render takes one input file");
  if (!args.Out) return Usage("render needs -o OUT.png");
  std::string error;
  auto level = LoadAny(args.Positional[0], &error);
  if (!level) return Fail(error);
  std::optional<std::vector<game::solver::Frame>> frames;
  if (args.Solution) {
    game::level::Error e;
    auto bytes = game::level::ReadFileBytes(*args.Solution, &e);
    if (!bytes) return Fail(e.Message);
    frames = game::solver::ParseScript(std::string(bytes->begin(), bytes->end()), *args.Solution,
                                       &error);
    if (!frames) return Fail(error);
  }
  const std::string image = args.EndImage.value_or(SKERRILAN_DEFAULT_END_IMAGE);
  std::string image_error;
  std::shared_ptr<const platform::Image> end_image = platform::LoadImage(image, true, &image_error);
  if (!end_image)
    return Fail(image_error.empty() ? image + ": cannot load the end marker" : image_error);
  const auto pixels = app::LevelPicture(*level, frames ? &*frames : nullptr, end_image, &error);
  if (!pixels) return Fail(args.Solution ? *args.Solution + ": " + error : error);
  if (!tools::WritePngRgb(*args.Out, platform::Canvas::kWidth, platform::Canvas::kHeight,
                          pixels->data(), &error)) {
    return Fail(error);
  }
  return kOk;
}

int Solve(const Args& args) {
  if (args.Positional.size() != 1) return Usage("solve takes one input file");
  std::string error;
  const auto& in = args.Positional[0];
  auto level = LoadAny(in, &error);
  if (!level) return Fail(error);
  game::solver::SolveOptions options;
  if (args.Grid) options.Grid = *args.Grid;
  if (args.MaxCommits) options.MaxCommits = *args.MaxCommits;
  if (args.MaxStates) options.MaxStates = *args.MaxStates;
  if (args.MaxTests) options.MaxSegmentTests = *args.MaxTests;
  if (args.MaxMegabytes) options.MaxBytes = *args.MaxMegabytes << 20;
  options.Fair = args.Fair;
  const auto sol = game::solver::Solve(*level, options);
  if (!sol.Found) return Fail(in + ": " + sol.Why);
  const auto singles = game::solver::OneCommitSolutions(*level);
  const int par = static_cast<int>(sol.Commits.size());
  std::printf("%s: par %d (%d candidate positions, %lld states searched)\n", in.c_str(), par,
              sol.Candidates, static_cast<long long>(sol.States));
  if (!singles.empty()) {
    std::printf("%s: a single commit at (%d, %d) completes it (%zu such positions)\n", in.c_str(),
                singles[0].X, singles[0].Y, singles.size());
  }
  if (args.Out && !WriteText(args.Out, game::solver::SolutionScript(sol), &error))
    return Fail(error);
  return kOk;
}

int Code(const Args& args) {
  if (args.Positional.size() != 1) return Usage("code takes one input file");
  std::string error;
  auto level = LoadAny(args.Positional[0], &error);
  if (!level) return Fail(error);
  const std::vector<std::uint8_t> bytes = game::level::EncodeLevel(*level);
  const std::string code = game::EncodeLevelCode(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  std::printf("%s\n", code.c_str());
  return kOk;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage("no command given");
  const std::string_view cmd = argv[1];
  if (cmd == "--help" || cmd == "-h" || cmd == "help") {
    std::fputs(kHelp, stdout);
    return kOk;
  }
  Args args;
  std::string problem;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kHelp, stdout);
      return kOk;
    }
  }
  if (cmd == "compile") {
    if (!ParseArgs(argc, argv, {"-o"}, &args, &problem)) return Usage(problem);
    return Compile(args);
  }
  if (cmd == "dump") {
    if (!ParseArgs(argc, argv, {"-o"}, &args, &problem)) return Usage(problem);
    return Dump(args);
  }
  if (cmd == "render") {
    if (!ParseArgs(argc, argv, {"-o", "--solution", "--end-image"}, &args, &problem)) {
      return Usage(problem);
    }
    return Render(args);
  }
  if (cmd == "solve") {
    if (!ParseArgs(
            argc, argv,
            {"-o", "--grid", "--max-commits", "--max-states", "--max-tests", "--max-mb", "--fair"},
            &args, &problem)) {
      return Usage(problem);
    }
    return Solve(args);
  }
  if (cmd == "code") {
    if (!ParseArgs(argc, argv, {}, &args, &problem)) return Usage(problem);
    return Code(args);
  }
  return Usage("unknown command '" + std::string(cmd) + "'");
}
