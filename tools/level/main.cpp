// skerrilan-level: compile, check, dump, render, solve and generate level files, give their
// codes and compare their walls.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/level_picture.h"
#include "game/generator/generator.h"
#include "game/level/level.h"
#include "game/level/level_code.h"
#include "game/level/overlap.h"
#include "game/level/warnings.h"
#include "game/solver/prove.h"
#include "game/solver/reach.h"
#include "game/solver/script.h"
#include "game/solver/solver.h"
#include "platform/canvas.h"
#include "platform/file_stream.h"
#include "platform/image.h"
#include "platform/printable.h"
#include "tools/common/png_write.h"

#ifndef SKERRILAN_DEFAULT_END_IMAGE
// Build path of the end marker picture, used by render when no --end-image is given; a build may
// define it first to point elsewhere.
#define SKERRILAN_DEFAULT_END_IMAGE "res/gfx/end.png"
#endif

namespace {

// Exit statuses every command returns straight from main: 0 success, 1 bad input or a failing
// result, 2 a usage error or a generate request not met.
constexpr int kOk = 0, kBadInput = 1, kUsage = 2;

// Printed to stdout as it stands whenever "--help", "-h" or "help" is the command, or "--help"
// appears anywhere after it.
constexpr const char* kHelp = R"(usage: skerrilan-level COMMAND [ARGS]

Commands:
  compile IN.txt -o OUT.lvl      build a level file from its text source
  check IN                       say whether the game plays the level, with its warnings,
                                 its par, fair par and difficulty at the editor's bounds;
                                 fails for a level with lines and no end
  dump IN.lvl [-o OUT.txt]       write a level file as text (stdout by default); compiling
                                 the text gives the same bytes back
  render IN -o OUT.png [--solution SCRIPT] [--end-image PNG]
                                 draw the level as the game does, with a solution played in
  solve IN [-o SCRIPT] [--grid N] [--max-commits N] [--max-states N] [--max-tests N]
           [--max-mb N] [--fair]
                                 find the fewest commits (the par) and write them as an
                                 input script; also reports any single-commit solution.
                                 The waypoint grid is 20 px apart unless --grid says.
                                 With --fair no segment may cross an obstacle between the
                                 game's samples, as steep and vertical moves can in the game.
                                 The search stops at N states, N segment tests or N MB of
                                 memory (defaults 4000000, 100000000, 256) and says so.
                                 The difficulty beside the par is log10 of the odds against
                                 finishing in par commits at random candidate positions
  prove IN [--fair] [--max-commits N] [--max-rows N] [--max-tests N] [--max-mb N]
           [--threads N]
                                 the fewest fair commits over every whole pointer position
                                 in the window: "proven N" when an exhaustive search found
                                 none in N - 1 and a solution in N that replays through the
                                 rules (printed); "at least M, at most N" when stopped by a
                                 bound (defaults 16 commits, 4000000000 rows swept,
                                 2000000000 segment tests, 2048 MB); "no solution" (status 1)
                                 when none exists. Then the same under the game's own test,
                                 unless --fair. Status 1 also when not applicable (the first
                                 start outside the window)
  generate --seed N [--lines K] [--par P | --par LO-HI | --difficulty D | --difficulty LO-HI]
           [--factors LIST] [--attempts N] -o OUT
                                 make a level from the seed and write OUT.txt (its text
                                 source), OUT.lvl and OUT.solution (a fair solution); a
                                 .txt or .lvl at the end of OUT is dropped. The same seed
                                 and options give the same bytes on every build. The
                                 solver proves it: par and fair par in the band (default
                                 3-5), no single commit finishes it, and taking out any
                                 obstacle changes a par. --difficulty asks the fair
                                 difficulty figure (as solve prints it) within 1 of D,
                                 or in the band, at any par. K is 1 to 4 (default 2). LIST is
                                 the factors lines draw from, as "2,-1 -2,0 3,1" (default:
                                 the first line 1,1, the others a wide set). A request
                                 not met in N attempts (default 60) is said in one line
                                 with exit status 2
  code IN                        print the level's code, which a link to the game carries
                                 after "#level=" and "skerrilan --level" takes
  overlap IN IN... [--most P]    compare the obstacles of every pair: the 8-pixel cells of
                                 the window they cover, shared over covered. Names each pair
                                 sharing more than P % (default 50) and fails if there is one
  --help                         show this text

IN may be a level file or, when its name ends in .txt, a text source; a FIFO, a device or a
folder is refused. compile, check and solve print the level's warnings (no end, a start in
a wall, a trap, a start or end outside the window) on stderr.
Exit status: 0 success, 1 bad input, a level that can never be finished, no solution or
walls shared, 2 usage error or a generate request not met.
)";

// Writes the message and a pointer to --help on stderr and returns kUsage, so a caller can end
// with "return Usage(...)".
int Usage(const std::string& message) {
  std::fprintf(stderr, "skerrilan-level: %s\nTry 'skerrilan-level --help'.\n", message.c_str());
  return kUsage;
}

// Writes the message alone on stderr, with no program prefix, and returns kBadInput; messages
// passed here already name the file.
int Fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return kBadInput;
}

// One bag of options for every command: ParseArgs fills only the fields whose options the command
// allows, so a command never finds another's option set. An empty optional means the command keeps
// its library default; Fair is a plain flag because --fair takes no value. Seed, Par, Factors and
// Difficulty stay text so Generate can parse them with its own messages.
struct Args {
  std::vector<std::string> Positional;
  std::optional<std::string> Out, Solution, EndImage;
  std::optional<int> Grid, MaxCommits, MostPercent;
  std::optional<long long> MaxStates, MaxTests, MaxMegabytes, MaxRows;
  std::optional<int> Threads;
  std::optional<std::string> Seed, Par, Factors, Difficulty;
  std::optional<int> Lines, Attempts;
  bool Fair = false;
};

// Parses what follows the command; every option takes one value.
bool ParseArgs(int argc, char** argv, const std::vector<std::string_view>& allowed, Args* args,
               std::string* problem) {
  // Starts at 2 because argv[1] is the command, which main has already matched.
  for (int i = 2; i < argc; ++i) {
    const std::string_view a = argv[i];
    // --fair is the only option without a value, so it is taken before the general path. When a
    // command does not allow it, it falls through and is refused there as unknown.
    if (a == "--fair" && std::find(allowed.begin(), allowed.end(), a) != allowed.end()) {
      args->Fair = true;
      continue;
    }
    // A lone "-" is kept as a positional argument rather than read as an option.
    if (a.size() > 1 && a[0] == '-') {
      bool known = false;
      for (auto o : allowed) known = known || o == a;
      if (!known) {
        *problem = "unknown option '" + std::string(a) + "' for " + argv[1];
        return false;
      }
      // An option given last with nothing after it.
      if (i + 1 >= argc) {
        *problem = "option '" + std::string(a) + "' needs a value";
        return false;
      }
      // The next argument is taken as the value whatever it looks like, so "-o --fair" writes to a
      // file named "--fair". A repeated option keeps its last value.
      const std::string v = argv[++i];
      // Reads the value as a base-10 whole number within [lo, hi]. strtoll skips leading blanks
      // and takes a sign, so " +8" passes, but "12x" fails because end stops at 'x', and a number
      // too big for long long fails through errno. Example: "--grid 3" is refused with "from 4 to
      // 320".
      auto number = [&](long long lo, long long hi, long long* out) {
        char* end = nullptr;
        // Cleared first because strtoll sets errno only on failure, so a stale value would
        // otherwise reject a good number.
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
        // Waypoint spacing in pixels for the solver's grid; the limits are this tool's own.
        if (!number(4, 320, &n)) return false;
        args->Grid = int(n);
      } else if (a == "--max-commits") {
        if (!number(1, 100, &n)) return false;
        args->MaxCommits = int(n);
      } else if (a == "--max-states") {
        // The numeric limits below are this tool's; the solver may apply its own defaults when an
        // option is left unset.
        if (!number(1, 1'000'000'000, &n)) return false;
        args->MaxStates = n;
      } else if (a == "--max-tests") {
        if (!number(1, 1'000'000'000'000, &n)) return false;
        args->MaxTests = n;
      } else if (a == "--most") {
        if (!number(0, 100, &n)) return false;
        args->MostPercent = int(n);
      } else if (a == "--seed") {
        args->Seed = v;
      } else if (a == "--par") {
        args->Par = v;
      } else if (a == "--factors") {
        args->Factors = v;
      } else if (a == "--difficulty") {
        args->Difficulty = v;
      } else if (a == "--lines") {
        // The upper limit comes from the generator, so the tool accepts exactly the line counts it
        // can make.
        if (!number(1, game::generator::kMostLines, &n)) return false;
        args->Lines = int(n);
      } else if (a == "--attempts") {
        if (!number(1, 10'000, &n)) return false;
        args->Attempts = int(n);
      } else if (a == "--max-rows") {
        if (!number(1, 1'000'000'000'000, &n)) return false;
        args->MaxRows = n;
      } else if (a == "--threads") {
        if (!number(1, 64, &n)) return false;
        args->Threads = int(n);
      } else if (a == "--max-mb") {
        // Megabytes, turned into bytes later with << 20; at the top of this range, 1'000'000 << 20
        // is about 1.05e12, well inside long long.
        if (!number(1, 1'000'000, &n)) return false;
        args->MaxMegabytes = n;
      }
    } else {
      // Anything not taken as an option or its value, including "-", is an input file in
      // command-line order.
      args->Positional.emplace_back(a);
    }
  }
  return true;
}

// "1 start", "2 starts": a count with its noun.
std::string Count(long long n, const char* one, const char* many) {
  // Only exactly 1 takes the singular noun, so 0 gives "0 starts".
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

bool EndsWith(std::string_view s, std::string_view suffix) {
  // The size test comes first so substr is never asked to start before the beginning of a shorter
  // string.
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// A file name as a message shows it: a name may hold a newline or a terminal's escape codes.
std::string Shown(const std::string& path) {
  return platform::Printable(path);
}

// Chosen by name alone, case-sensitively: "a.TXT" is read as a level file, not as text.
bool IsText(const std::string& path) {
  return EndsWith(path, ".txt");
}

// A whole file, refused before it is read when it is longer than most bytes; messages name the
// file and the system's reason. Opened as the game opens its files, so a FIFO, a device or a
// folder is refused at once instead of waiting for a writer.
std::optional<std::string> ReadFileBytes(const std::string& path, std::int64_t most,
                                         std::string* error) {
  using platform::PathKind;
  // The kind is checked before opening because opening a FIFO can block until a writer appears.
  // Any kind not listed here goes on to Open, which reports its own reason.
  const PathKind kind = platform::KindOf(path);
  if (kind == PathKind::kFolder || kind == PathKind::kPipe || kind == PathKind::kDevice ||
      kind == PathKind::kSocket) {
    *error = Shown(path) + ": not a regular file: it is " + platform::PathKindName(kind);
    return std::nullopt;
  }
  platform::ReadStream::Failure failure;
  const auto stream = platform::ReadStream::Open(path, &failure);
  if (!stream) {
    *error = Shown(path) + ": cannot open: " + failure.reason;
    return std::nullopt;
  }
  // `most` is kMostTextBytes for text sources and scripts and kMostBytes for level files, so the
  // size check never reads an oversized file into memory.
  if (stream->Size() > most) {
    *error = Shown(path) + ": too large: it has " + std::to_string(stream->Size()) +
             " bytes, more than the " + std::to_string(most) + " a level " +
             (IsText(path) ? "source" : "file") + " may have";
    return std::nullopt;
  }
  // Bounded by the size measured at the open: a file that grows meanwhile is read no further.
  std::string bytes = stream->Read(stream->Size());
  // Checked after the read, since Read returns whatever bytes it got and reports failure only
  // through Failed.
  if (stream->Failed()) {
    *error = Shown(path) + ": read error";
    return std::nullopt;
  }
  return bytes;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes, std::string* error) {
  // Written beside the target and renamed over it, so a failed write leaves the old file whole.
  const std::string tmp = path + ".tmp";
  // Opened in binary mode so no platform changes line endings in level bytes or text.
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    *error = Shown(path) + ": cannot write: " + std::strerror(errno);
    return false;
  }
  // A short write counts as a failure, as with a full disk.
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Computed before the test below so the file is closed even when the write failed. fclose can
  // fail on its own when buffered data is flushed only then.
  const bool closed = std::fclose(f) == 0;
  // The target is replaced only after a whole write and close; on any failure the temporary file
  // is removed and the target is left as it was.
  if (!ok || !closed || std::rename(tmp.c_str(), path.c_str()) != 0) {
    *error = Shown(path) + ": cannot write: " + std::strerror(errno);
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

// The level a level file's bytes hold, read as the game reads it.
std::optional<game::level::Level> Decode(const std::string& bytes, const std::string& path,
                                         std::string* error) {
  // Only a truncated file gets "truncated"; every other refusal kind is reported as "too large",
  // each followed by the decoder's own text.
  game::level::Refusal why;
  auto level = game::level::DecodeLevel(bytes, &why);
  if (!level) {
    *error =
        Shown(path) +
        (why.Why == game::level::Refusal::Kind::kTruncated ? ": truncated: " : ": too large: ") +
        why.Text;
  }
  return level;
}

// The path is handed to the parser so its error message can name the file; that message is passed
// on unchanged.
std::optional<game::level::Level> Parse(const std::string& text, const std::string& path,
                                        std::string* error) {
  game::level::Error e;
  auto level = game::level::ParseLevelText(text, path, &e);
  if (!level) *error = e.Message;
  return level;
}

// A level file or, by its name, a text source.
std::optional<game::level::Level> LoadAny(const std::string& path, std::string* error) {
  // The name picks both the size limit and the reader: text goes through Parse, anything else
  // through Decode.
  const bool text = IsText(path);
  auto bytes =
      ReadFileBytes(path, text ? game::level::kMostTextBytes : game::level::kMostBytes, error);
  if (!bytes) return std::nullopt;
  return text ? Parse(*bytes, path, error) : Decode(*bytes, path, error);
}

// The same warnings the editor shows, one line each.
void PrintWarnings(const std::string& path, const game::level::Level& level) {
  // One stderr line per warning string, each prefixed by the shown path and "warning:".
  for (const auto& w : game::level::LevelWarnings(level)) {
    std::fprintf(stderr, "%s: warning: %s\n", Shown(path).c_str(), w.c_str());
  }
}

// A level to use, with its warnings said first.
std::optional<game::level::Level> LoadWarned(const std::string& path, std::string* error) {
  // Warnings are printed only when the level loads; a load failure leaves just the error for the
  // caller.
  auto level = LoadAny(path, error);
  if (level) PrintWarnings(path, *level);
  return level;
}

bool WriteText(const std::optional<std::string>& path, const std::string& text,
               std::string* error) {
  // With no path, or with "-", the text goes to stdout, and success is whether the flush
  // succeeded.
  if (!path || *path == "-") {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0;
  }
  return WriteFileBytes(*path, text, error);
}

// Reads its input as a text source whatever its name, unlike check and render, which choose by
// name. Warnings are printed but never stop the build.
int Compile(const Args& args) {
  if (args.Positional.size() != 1) return Usage("compile takes one input file");
  if (!args.Out) return Usage("compile needs -o OUT.lvl");
  std::string error;
  const auto& in = args.Positional[0];
  auto text = ReadFileBytes(in, game::level::kMostTextBytes, &error);
  if (!text) return Fail(error);
  auto level = Parse(*text, in, &error);
  if (!level) return Fail(error);
  PrintWarnings(in, *level);
  if (!WriteFileBytes(*args.Out, game::level::EncodeLevel(*level), &error)) return Fail(error);
  return kOk;
}

int Check(const Args& args) {
  if (args.Positional.size() != 1) return Usage("check takes one input file");
  std::string error;
  const auto& in = args.Positional[0];
  auto level = LoadWarned(in, &error);
  if (!level) return Fail(error);
  // Built once because both verdict lines below print it, for example "1 start, 1 end, 4
  // obstacles".
  const std::string counts =
      Count(static_cast<long long>(level->Starts.size()), "start", "starts") + ", " +
      Count(static_cast<long long>(level->Ends.size()), "end", "ends") + ", " +
      Count(static_cast<long long>(level->Obstacles.size()), "obstacle", "obstacles");
  // The game loads a level without an end, but its lines can never finish: it is never left.
  if (game::level::NeverFinished(*level)) {
    std::printf("%s: the game loads it, but it can never be finished: %s\n", Shown(in).c_str(),
                counts.c_str());
    return kBadInput;
  }
  std::printf("%s: the game plays it: %s\n", Shown(in).c_str(), counts.c_str());
  // A line that can never reach an end is a proof, from the rules alone, that no solution
  // exists; the search below could only say it found none.
  const auto unreached = game::solver::LinesReachingNoEnd(*level);
  // Every unreachable line is named before failing, not only the first.
  if (!unreached.empty()) {
    for (const auto& u : unreached) {
      std::printf("%s: no solution: line %d can reach no end: %s\n", Shown(in).c_str(), u.Line,
                  u.Why.c_str());
    }
    return kBadInput;
  }
  // The par and difficulty the editor and the level table show: the fair figure when there is a
  // fair solution, as the shipped solution is the fair one then.
  game::solver::Solver solver(*level, game::solver::kShippedBounds);
  // A search that finds nothing within the shipped bounds is reported, but the exit status stays
  // 0; only the two rule-based failures above give status 1.
  const auto exact = solver.Solve(false);
  if (!exact.Found) {
    std::printf("%s: no par: %s\n", Shown(in).c_str(), exact.Why.c_str());
    return kOk;
  }
  // The same solver answers both searches. A level can have a par under the game's test and no
  // fair par, which prints as "none".
  const auto fair = solver.Solve(true);
  const auto difficulty = solver.Difficulty(fair.Found);
  // The .c_str() pointers come from temporaries that live until the end of the whole printf call,
  // so they are still valid when printf reads them.
  std::printf("%s: par %zu, fair par %s, difficulty %s\n", Shown(in).c_str(), exact.Commits.size(),
              fair.Found ? std::to_string(fair.Commits.size()).c_str() : "none",
              difficulty.Found ? game::solver::FormatDifficulty(difficulty.Figure).c_str()
                               : ("unknown (" + difficulty.Why + ")").c_str());
  return kOk;
}

// Accepts only level files: its input is always decoded, with the level-file size limit, even when
// the name ends in .txt.
int Dump(const Args& args) {
  if (args.Positional.size() != 1) return Usage("dump takes one input file");
  std::string error;
  const auto& in = args.Positional[0];
  auto bytes = ReadFileBytes(in, game::level::kMostBytes, &error);
  if (!bytes) return Fail(error);
  auto level = Decode(*bytes, in, &error);
  if (!level) return Fail(error);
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
    // A script has a line or two a commit; a level has far fewer commits than this allows.
    auto bytes = ReadFileBytes(*args.Solution, game::level::kMostTextBytes, &error);
    if (!bytes) return Fail(error);
    // The script becomes the frames to play in; its errors name the script file.
    frames = game::solver::ParseScript(*bytes, *args.Solution, &error);
    if (!frames) return Fail(error);
  }
  const std::string image = args.EndImage.value_or(SKERRILAN_DEFAULT_END_IMAGE);
  std::string image_error;
  std::shared_ptr<const platform::Image> end_image = platform::LoadImage(image, true, &image_error);
  // LoadImage may fail without a reason, so a general message naming the image is used then.
  if (!end_image)
    return Fail(image_error.empty() ? Shown(image) + ": cannot load the end marker" : image_error);
  // A null frames pointer draws the level with no solution played in.
  const auto pixels = app::LevelPicture(*level, frames ? &*frames : nullptr, end_image, &error);
  // When a script was given, the picture's error is prefixed with the script's name.
  if (!pixels) return Fail(args.Solution ? Shown(*args.Solution) + ": " + error : error);
  // The pixels fill the game's whole canvas, kWidth by kHeight, written as RGB.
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
  auto level = LoadWarned(in, &error);
  if (!level) return Fail(error);
  // The editor's bounds: both search the same grid, so both give the same par.
  game::solver::SolveOptions options = game::solver::kShippedBounds;
  // Each option given on the command line overrides one field of the shipped bounds; the rest keep
  // the editor's values.
  if (args.Grid) options.Grid = *args.Grid;
  if (args.MaxCommits) options.MaxCommits = *args.MaxCommits;
  if (args.MaxStates) options.MaxStates = *args.MaxStates;
  if (args.MaxTests) options.MaxSegmentTests = *args.MaxTests;
  if (args.MaxMegabytes) options.MaxBytes = *args.MaxMegabytes << 20;
  // The same Fair choice drives the par search below and the difficulty figure.
  options.Fair = args.Fair;
  game::solver::Solver solver(*level, options);
  const auto sol = solver.Solve(options.Fair);
  // No par within the bounds is a failure here (status 1), unlike check, which still exits 0.
  if (!sol.Found) return Fail(Shown(in) + ": " + sol.Why);
  const auto difficulty = solver.Difficulty(options.Fair);
  // Found separately from the search, so a single-commit finish is reported even when the par
  // search used a coarse grid.
  const auto singles = game::solver::OneCommitSolutions(*level);
  // The par is the number of commits in the shortest solution found.
  const int par = static_cast<int>(sol.Commits.size());
  std::printf("%s: par %d (%s, %s searched)\n", Shown(in).c_str(), par,
              Count(sol.Candidates, "candidate position", "candidate positions").c_str(),
              Count(static_cast<long long>(sol.States), "state", "states").c_str());
  if (difficulty.Found) {
    std::printf("%s: difficulty %s (%s among %s within par)\n", Shown(in).c_str(),
                game::solver::FormatDifficulty(difficulty.Figure).c_str(),
                Count(static_cast<long long>(difficulty.Solutions), "shortest solution",
                      "shortest solutions")
                    .c_str(),
                Count(static_cast<long long>(difficulty.States), "state", "states").c_str());
  } else {
    std::printf("%s: difficulty unknown: %s\n", Shown(in).c_str(), difficulty.Why.c_str());
  }
  if (!singles.empty()) {
    std::printf(
        "%s: a single commit at (%d, %d) completes it (%s)\n", Shown(in).c_str(), singles[0].X,
        singles[0].Y,
        Count(static_cast<long long>(singles.size()), "such position", "such positions").c_str());
  }
  // The script is written only when -o is given, and to stdout for "-"; a failed write gives
  // status 1 after the report.
  if (args.Out && !WriteText(args.Out, game::solver::SolutionScript(sol), &error))
    return Fail(error);
  return kOk;
}

// Commits as "(x, y)" groups joined by single spaces, for example {(3, 4), (10, 2)} gives "(3, 4)
// (10, 2)". No commits give an empty string.
std::string Positions(const std::vector<game::solver::Point>& commits) {
  std::string out;
  for (const auto& p : commits) {
    out += (out.empty() ? "(" : " (") + std::to_string(p.X) + ", " + std::to_string(p.Y) + ")";
  }
  return out;
}

// One summary line of a proof's effort, limited to the 199 characters the buffer holds. PeakBytes
// is shown in whole megabytes, so 3,145,728 bytes prints "3 MB".
std::string ProofWork(const game::solver::ProveWork& w, double seconds) {
  char text[200];
  std::snprintf(text, sizeof text,
                "%lld positions swept, %lld rows, %lld segment tests, %d layers, %.0f MB held, "
                "%.1f s",
                static_cast<long long>(w.Expanded), static_cast<long long>(w.RowsSwept),
                static_cast<long long>(w.SegmentTests), w.Layers, double(w.PeakBytes) / (1 << 20),
                seconds);
  return text;
}

// Runs the fair proof first and then, unless --fair, the proof under the game's own test. Both
// take their upper bounds from one grid search, and only the fair run decides the exit status.
int Prove(const Args& args) {
  using Outcome = game::solver::Proof::Outcome;
  if (args.Positional.size() != 1) return Usage("prove takes one input file");
  std::string error;
  const auto& in = args.Positional[0];
  auto level = LoadWarned(in, &error);
  if (!level) return Fail(error);
  game::solver::ProveOptions options;
  if (args.MaxCommits) options.MaxCommits = *args.MaxCommits;
  if (args.MaxRows) options.MaxRows = *args.MaxRows;
  if (args.MaxTests) options.MaxSegmentTests = *args.MaxTests;
  if (args.MaxMegabytes) options.MaxBytes = *args.MaxMegabytes << 20;
  if (args.Threads) options.Threads = *args.Threads;
  const std::string name = Shown(in);
  // The grid search's solutions bound each proof from above, so it only looks for shorter ones.
  const auto grid = game::solver::SolveBoth(*level, game::solver::kShippedBounds);
  // Changes the shared options in place. Each call sets both Fair and Known, so the second run
  // never inherits anything from the first. Time is measured with the steady clock, so a clock
  // change does not distort it.
  auto run = [&](bool fair) {
    options.Fair = fair;
    const auto& found = fair ? grid.Fair : grid.Exact;
    // With no grid solution the proof starts with no known upper bound.
    options.Known = found.Found ? found.Commits : std::vector<game::solver::Point>{};
    const auto began = std::chrono::steady_clock::now();
    auto proof = game::solver::Prove(*level, options);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return std::make_pair(proof, ProofWork(proof.Work, seconds));
  };
  // Not applicable, cancelled and no solution end the command with status 1 before the game-test
  // run.
  const auto [fair, fair_work] = run(true);
  switch (fair.What) {
    case Outcome::kNotApplicable:
      return Fail(name + ": proof not applicable: " + fair.Why);
    case Outcome::kCancelled:
      return Fail(name + ": cancelled");
    case Outcome::kNoSolution:
      return Fail(name + ": no solution: " + fair.Why + " (" + fair_work + ")");
    case Outcome::kProven:
      std::printf("%s: proven %d: %s\n", name.c_str(), fair.AtLeast,
                  Positions(fair.Commits).c_str());
      break;
    // An AtMost below 0 means the bounded search found no solution, so "unknown" is printed and no
    // commits follow.
    case Outcome::kBounded:
      std::printf("%s: at least %d, at most %s: %s\n", name.c_str(), fair.AtLeast,
                  fair.AtMost >= 0 ? std::to_string(fair.AtMost).c_str() : "unknown",
                  fair.Why.c_str());
      if (fair.AtMost >= 0) std::printf("%s: %s\n", name.c_str(), Positions(fair.Commits).c_str());
      break;
  }
  std::printf("%s: work: %s\n", name.c_str(), fair_work.c_str());
  // With --fair the game-test run is skipped.
  if (args.Fair) return kOk;
  const auto [game_test, game_work] = run(false);
  if (game_test.What == Outcome::kProven) {
    std::printf("%s: under the game's own test: proven %d: %s\n", name.c_str(), game_test.AtLeast,
                Positions(game_test.Commits).c_str());
  } else {
    // A fair solution is one under the game's test too.
    int most = game_test.AtMost;
    // Takes the smaller of the two known upper bounds; -1 means none. Example: game test -1, fair
    // 5 gives 5; game test 4, fair 5 gives 4.
    if (fair.AtMost >= 0 && (most < 0 || fair.AtMost < most)) most = fair.AtMost;
    // The printed lower bound is at least 1. Whatever this run's outcome, the command has already
    // succeeded on the fair run and returns 0.
    std::printf("%s: under the game's own test: at most %s (found), at least %d (proven): %s\n",
                name.c_str(), most >= 0 ? std::to_string(most).c_str() : "unknown",
                std::max(1, game_test.AtLeast), game_test.Why.c_str());
  }
  std::printf("%s: work: %s\n", name.c_str(), game_work.c_str());
  return kOk;
}

// "P" or "LO-HI", each from 1 to 99.
bool ParsePar(const std::string& text, int* lo, int* hi) {
  // One or two digits only, with a value of at least 1, so "0", "100", "+3" and "" are all
  // refused; this gives the 1 to 99 range in the messages.
  auto whole = [](std::string_view t, int* out) {
    if (t.empty() || t.size() > 2) return false;
    int v = 0;
    for (const char c : t) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    *out = v;
    return v >= 1;
  };
  const auto dash = text.find('-');
  // A single figure sets both ends: "4" gives 4-4, and "3-5" gives 3 and 5. Text with a second
  // dash, such as "3-4-5", fails because "4-5" is not all digits.
  if (dash == std::string::npos) return whole(text, lo) && whole(text, hi);
  return whole(std::string_view(text).substr(0, dash), lo) &&
         whole(std::string_view(text).substr(dash + 1), hi);
}

// Checks and parses the options into a Request, asks the generator for a level, then writes three
// files from one base name and prints a summary. A request that is not met gives status 2, as a
// usage error does.
int Generate(const Args& args) {
  if (!args.Positional.empty()) return Usage("generate takes no input file");
  if (!args.Seed) return Usage("generate needs --seed N");
  if (!args.Out) return Usage("generate needs -o OUT");
  game::generator::Request request;
  // The seed is read by the generator's own parser; the message gives the full unsigned 64-bit
  // range.
  if (!game::generator::ParseSeed(*args.Seed, &request.Seed)) {
    return Usage("option '--seed' needs a whole number from 0 to 18446744073709551615, got '" +
                 *args.Seed + "'");
  }
  if (args.Lines) request.Lines = *args.Lines;
  if (args.Attempts) request.Attempts = *args.Attempts;
  // Without --par the request keeps the generator's default band.
  if (args.Par && !ParsePar(*args.Par, &request.MinPar, &request.MaxPar)) {
    return Usage("option '--par' needs P or LO-HI with whole numbers from 1 to 99, got '" +
                 *args.Par + "'");
  }
  if (args.Difficulty) {
    if (args.Par) return Usage("generate takes --par or --difficulty, not both");
    // One figure asks for a level within 1 of it; a band for one within the band.
    const std::string& d = *args.Difficulty;
    const auto dash = d.find('-');
    int lo = 0, hi = 0;
    bool read = false;
    // Read as tenths, so one figure D becomes D-1 to D+1, with the low end kept at 0 or above.
    // Example: "4.5" gives 45, so the band is 35 to 55; "0.5" gives 5, so the band is 0 to 15.
    if (dash == std::string::npos) {
      read = game::generator::ParseTenths(d, &lo);
      hi = lo + 10;
      lo = std::max(0, lo - 10);
    } else {
      read = game::generator::ParseTenths(std::string_view(d).substr(0, dash), &lo) &&
             game::generator::ParseTenths(std::string_view(d).substr(dash + 1), &hi);
    }
    if (!read) {
      return Usage(
          "option '--difficulty' needs D or LO-HI, figures from 0 to 99.9 with one "
          "decimal at most, got '" +
          d + "'");
    }
    request.MinDifficulty = lo;
    request.MaxDifficulty = hi;
    // A difficulty request sets the par band itself, from 2 to the generator's largest par, which
    // is why --par cannot be given with it.
    request.MinPar = 2;
    request.MaxPar = game::generator::kMostPar;
  }
  std::string problem;
  if (args.Factors && !game::generator::ParseFactors(*args.Factors, &request.Factors, &problem)) {
    return Usage(problem);
  }
  // A request that cannot be met, asked or tried, is said in one line.
  const auto made = game::generator::Generate(request);
  // The generator's reason goes out with the program prefix but without the --help hint that Usage
  // adds.
  if (!made.Ok) {
    std::fprintf(stderr, "skerrilan-level: %s\n", made.Why.c_str());
    return kUsage;
  }
  std::string base = *args.Out;
  // Drops a .txt or .lvl ending of four characters: "maze.lvl" gives maze.txt, maze.lvl and
  // maze.solution. Any other ending stays, so "maze.png" gives "maze.png.txt".
  if (EndsWith(base, ".txt") || EndsWith(base, ".lvl")) base.resize(base.size() - 4);
  // Wrapped as a found Solution so the script is written by the same SolutionScript call that
  // solve uses.
  game::solver::Solution solution;
  solution.Found = true;
  solution.Commits = made.Solution;
  std::string error;
  // Written in this order and stopped at the first failure; files already written stay in place.
  if (!WriteFileBytes(base + ".txt", game::generator::GeneratedText(request, made), &error) ||
      !WriteFileBytes(base + ".lvl", game::level::EncodeLevel(made.Level), &error) ||
      !WriteFileBytes(base + ".solution", game::solver::SolutionScript(solution), &error)) {
    return Fail(error);
  }
  const std::size_t lines = made.Level.Starts.size(), walls = made.Level.Obstacles.size();
  std::printf(
      "%s.lvl: par %d, fair par %d, difficulty %s, %zu %s, %zu %s (attempt %d)\n", base.c_str(),
      made.Par, made.FairPar, game::generator::TenthsText(made.DifficultyTenths).c_str(), lines,
      lines == 1 ? "line" : "lines", walls, walls == 1 ? "obstacle" : "obstacles", made.Attempt);
  return kOk;
}

int Code(const Args& args) {
  if (args.Positional.size() != 1) return Usage("code takes one input file");
  std::string error;
  auto level = LoadAny(args.Positional[0], &error);
  if (!level) return Fail(error);
  // The level is encoded to level bytes first, so a text source and its compiled file give the
  // same code.
  const std::string code = game::level::EncodeLevelCode(game::level::EncodeLevel(*level));
  std::printf("%s\n", code.c_str());
  return kOk;
}

// Levels that share most of their walls play alike, whatever else differs.
int CompareOverlap(const Args& args) {
  // Needs at least two files, since it compares pairs.
  if (args.Positional.size() < 2) return Usage("overlap takes two input files or more");
  // Without --most the threshold is 50, and only a share above it counts.
  const int most = args.MostPercent.value_or(50);
  std::vector<game::level::Level> levels;
  std::string error;
  // Every file is loaded before any comparison; the first load failure ends the command with
  // status 1.
  for (const auto& in : args.Positional) {
    auto level = LoadAny(in, &error);
    if (!level) return Fail(error);
    levels.push_back(std::move(*level));
  }
  int above = 0, pairs = 0;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    // Counts every pair, reported or not: n levels give n(n-1)/2 pairs, so 4 files give 6.
    for (std::size_t j = i + 1; j < levels.size(); ++j, ++pairs) {
      const auto o = game::level::ObstacleOverlap(levels[i], levels[j]);
      // The threshold test is left to the overlap result; the printed percent is rounded and may
      // look equal to the limit.
      if (!o.Above(most)) continue;
      ++above;
      std::printf("%s and %s share %.0f %% of their obstacle cells (%lld of %lld)\n",
                  args.Positional[i].c_str(), args.Positional[j].c_str(), 100 * o.Fraction(),
                  static_cast<long long>(o.Shared), static_cast<long long>(o.Either));
    }
  }
  std::printf("%d of %s more than %d %% of their obstacle cells\n", above,
              Count(pairs, "pair shares", "pairs share").c_str(), most);
  // Status 1 when any pair shares more than the limit, 0 when none does.
  return above == 0 ? kOk : kBadInput;
}

}  // namespace

// Matches the command in argv[1], gives ParseArgs the list of options that command accepts, and
// runs it; an option not on the list is a usage error.
int main(int argc, char** argv) {
  if (argc < 2) return Usage("no command given");
  const std::string_view cmd = argv[1];
  // The three spellings are checked before anything else, so help works even with no further
  // arguments.
  if (cmd == "--help" || cmd == "-h" || cmd == "help") {
    std::fputs(kHelp, stdout);
    return kOk;
  }
  Args args;
  std::string problem;
  // Looks for "--help" anywhere after the command before parsing, so "compile x --help" prints
  // help, even where "--help" would be an option's value.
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
  if (cmd == "check") {
    // check takes no options, so any option is refused as unknown, --fair included.
    if (!ParseArgs(argc, argv, {}, &args, &problem)) return Usage(problem);
    return Check(args);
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
  if (cmd == "prove") {
    if (!ParseArgs(
            argc, argv,
            {"--fair", "--max-commits", "--max-rows", "--max-tests", "--max-mb", "--threads"},
            &args, &problem)) {
      return Usage(problem);
    }
    return Prove(args);
  }
  if (cmd == "generate") {
    if (!ParseArgs(argc, argv,
                   {"-o", "--seed", "--lines", "--par", "--difficulty", "--factors", "--attempts"},
                   &args, &problem)) {
      return Usage(problem);
    }
    return Generate(args);
  }
  if (cmd == "code") {
    if (!ParseArgs(argc, argv, {}, &args, &problem)) return Usage(problem);
    return Code(args);
  }
  if (cmd == "overlap") {
    if (!ParseArgs(argc, argv, {"--most"}, &args, &problem)) return Usage(problem);
    return CompareOverlap(args);
  }
  // Reached only when no command matched.
  return Usage("unknown command '" + std::string(cmd) + "'");
}
