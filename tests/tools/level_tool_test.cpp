// skerrilan-level as a level maker runs it: real files in a scratch directory, exit status and
// messages checked.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "game/level/level.h"
#include "game/level/level_code.h"
#include "game/level/warnings.h"
#include "game/model.h"
#include "platform/image.h"

namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int Status = -1;
  std::string Out, Err;
};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class LevelTool : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "skerrilan-tool-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  ToolRun Tool(const std::vector<std::string>& args, const char* tool = SKERRILAN_LEVEL_TOOL) {
    // Bounded, so that a tool that blocks fails the test instead of hanging it.
    std::string cmd = std::string("timeout 120 '") + tool + "'";
    for (const auto& a : args) cmd += " '" + a + "'";
    cmd += " >'" + (dir_ / "out").string() + "' 2>'" + (dir_ / "err").string() + "'";
    const int raw = std::system(cmd.c_str());
    ToolRun r;
    r.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.Out = ReadText(dir_ / "out");
    r.Err = ReadText(dir_ / "err");
    return r;
  }
  std::string P(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

TEST_F(LevelTool, CompileThenDumpThenCompileKeepsEveryByte) {
  // Inert counts and trailing bytes that no plain level has.
  WriteText(P("a.txt"),
            "counts 1 1 -4 2 0 7\nstart 100 100 1 -1\nend 200 200\ntrailing 00 ff 10\n");
  ASSERT_EQ(Tool({"compile", P("a.txt"), "-o", P("a.lvl")}).Status, 0);
  const ToolRun dump = Tool({"dump", P("a.lvl")});
  ASSERT_EQ(dump.Status, 0) << dump.Err;
  WriteText(P("b.txt"), dump.Out);
  ASSERT_EQ(Tool({"compile", P("b.txt"), "-o", P("b.lvl")}).Status, 0);
  EXPECT_EQ(ReadText(P("b.lvl")), ReadText(P("a.lvl")));
  EXPECT_EQ(ReadText(P("a.lvl")).size(), 24u + 16 + 8 + 3);
}

// The code a maker sends is the level file's bytes, whether the tool is given the file or its
// source, and it decodes to those bytes.
TEST_F(LevelTool, CodeOfTheSourceAndOfTheFileIsTheFileInBase64Url) {
  WriteText(P("a.txt"), "counts 1 1 0 2 0 0\nstart 100 100 1 -1\nend 200 200\ntrailing fb ff\n");
  ASSERT_EQ(Tool({"compile", P("a.txt"), "-o", P("a.lvl")}).Status, 0);
  const ToolRun from_file = Tool({"code", P("a.lvl")});
  ASSERT_EQ(from_file.Status, 0) << from_file.Err;
  EXPECT_EQ(Tool({"code", P("a.txt")}).Out, from_file.Out);
  ASSERT_FALSE(from_file.Out.empty());
  EXPECT_EQ(from_file.Out.back(), '\n');
  EXPECT_EQ(game::level::DecodeLevelCode(from_file.Out, nullptr), ReadText(P("a.lvl")));
  WriteText(P("cut.lvl"), ReadText(P("a.lvl")).substr(0, 30));
  EXPECT_EQ(Tool({"code", P("cut.lvl")}).Status, 1) << "a broken file has no code";
}

struct BadUse {
  const char* name;
  std::vector<std::string> args;  // "@" is replaced by the scratch directory
  int status;
  const char* err;  // part of stderr
};
void PrintTo(const BadUse& c, std::ostream* os) {
  *os << c.name;
}

class LevelToolErrors : public LevelTool, public ::testing::WithParamInterface<BadUse> {};

TEST_P(LevelToolErrors, ExitWithTheRightStatusAndSayWhy) {
  WriteText(P("bad.txt"), "start 1 1 1 1\n\nend 5\n");
  WriteText(P("good.txt"), "start 100 100 1 1\nend 400 400\n");
  WriteText(P("far.txt"), "start 120 320 1 1\nend 520 320\nobstacle 300 120 40 400\n");
  WriteText(P("short.lvl"),
            std::string("\x01\0\0\0\x01\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x10", 25));
  WriteText(P("bad.solution"), "move 400 400\nhop\n");
  WriteText(P("red\x1b[31m\n.txt"), "end 5\n");
  fs::create_directory(P("folder.lvl"));
  // A FIFO without a writer: an open that waits for one would block forever.
  ASSERT_EQ(mkfifo(P("pipe.lvl").c_str(), 0600), 0);
  // Far longer than a level may be, as holes: refused from its size, never read.
  WriteText(P("big.lvl"), "");
  fs::resize_file(P("big.lvl"), std::uintmax_t{1} << 31);
  WriteText(P("big.txt"), "");
  fs::resize_file(P("big.txt"), std::uintmax_t{1} << 31);
  std::vector<std::string> args;
  for (auto a : GetParam().args) {
    if (a.rfind("@", 0) == 0) a = P(a.substr(1));
    args.push_back(a);
  }
  const ToolRun r = Tool(args);
  EXPECT_EQ(r.Status, GetParam().status) << r.Err;
  std::string want = GetParam().err;
  if (want.rfind("@", 0) == 0) want = P(want.substr(1));
  EXPECT_NE(r.Err.find(want), std::string::npos) << r.Err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LevelToolErrors,
    ::testing::Values(
        BadUse{"NoCommand", {}, 2, "no command"},
        BadUse{"UnknownCommand", {"bake"}, 2, "unknown command 'bake'"},
        BadUse{"CompileWithoutOutput", {"compile", "@good.txt"}, 2, "needs -o"},
        BadUse{"UnknownOption", {"dump", "@good.txt", "--fast"}, 2, "unknown option '--fast'"},
        BadUse{"OptionWithoutValue", {"render", "@good.txt", "-o"}, 2, "needs a value"},
        BadUse{"BadNumber", {"solve", "@good.txt", "--grid", "x"}, 2, "--grid"},
        BadUse{"BadSource", {"compile", "@bad.txt", "-o", "@x.lvl"}, 1, "@bad.txt:3: end takes 2"},
        BadUse{"MissingInput", {"dump", "@none.lvl"}, 1, "@none.lvl: cannot open"},
        // A name's escape codes and newline are written out, not sent to the terminal.
        BadUse{"SourceNamedWithControlCharacters",
               {"check", "@red\x1b[31m\n.txt"},
               1,
               "@red\\x1b[31m\\n.txt:1: end takes 2"},
        BadUse{"MissingInputNamedWithControlCharacters",
               {"dump", "@gone\x1b[2J.lvl"},
               1,
               "@gone\\x1b[2J.lvl: cannot open"},
        BadUse{"InputIsADirectory",
               {"dump", "@folder.lvl"},
               1,
               "@folder.lvl: not a regular file: it is a folder"},
        BadUse{"CheckAFifo",
               {"check", "@pipe.lvl"},
               1,
               "@pipe.lvl: not a regular file: it is a named pipe (FIFO)\n"},
        BadUse{"SolveAFifo", {"solve", "@pipe.lvl"}, 1, "@pipe.lvl: not a regular file"},
        BadUse{"CodeOfAFifo", {"code", "@pipe.lvl"}, 1, "@pipe.lvl: not a regular file"},
        BadUse{"DumpAFifo", {"dump", "@pipe.lvl"}, 1, "@pipe.lvl: not a regular file"},
        BadUse{"CompileAFifo",
               {"compile", "@pipe.lvl", "-o", "@x.lvl"},
               1,
               "@pipe.lvl: not a regular file"},
        BadUse{"RenderAFifo",
               {"render", "@pipe.lvl", "-o", "@x.png"},
               1,
               "@pipe.lvl: not a regular file"},
        BadUse{
            "ADevice", {"check", "/dev/null"}, 1, "/dev/null: not a regular file: it is a device"},
        BadUse{"TruncatedLevel", {"dump", "@short.lvl"}, 1, "@short.lvl: truncated"},
        BadUse{"LevelFileTooLarge",
               {"dump", "@big.lvl"},
               1,
               "@big.lvl: too large: it has 2147483648 bytes, more than the 262144 a level file "
               "may have"},
        BadUse{"TextSourceTooLarge",
               {"check", "@big.txt"},
               1,
               "@big.txt: too large: it has 2147483648 bytes, more than the 4194304 a level "
               "source may have"},
        BadUse{"CheckTruncated", {"check", "@short.lvl"}, 1, "@short.lvl: truncated: its counts"},
        BadUse{"BadSolutionScript",
               {"render", "@good.txt", "--solution", "@bad.solution", "-o", "@x.png"},
               1,
               "@bad.solution:2: unknown frame"},
        BadUse{"MissingSolveInput", {"solve", "@none.txt"}, 1, "@none.txt: cannot open"},
        BadUse{"SolveStopsAtTheTestBound",
               {"solve", "@good.txt", "--max-tests", "1"},
               1,
               "@good.txt: no proof within the limit of 1 segment test: the level may still be "
               "solvable\n"},
        BadUse{"SolveStopsAtTheStateBound",
               {"solve", "@far.txt", "--max-states", "1"},
               1,
               "@far.txt: no proof within the limit of 1 state: "},
        BadUse{"BadMemoryBound", {"solve", "@good.txt", "--max-mb", "0"}, 2, "'--max-mb' needs"},
        BadUse{"OverlapOfOneLevel", {"overlap", "@good.txt"}, 2, "two input files or more"},
        BadUse{"OverlapOfABrokenLevel", {"overlap", "@good.txt", "@bad.txt"}, 1, "@bad.txt:3"}),
    [](const auto& info) { return std::string(info.param.name); });

// The editor's warnings, from the same code, on every command that reads a level to use it.
TEST_F(LevelTool, CompileCheckAndSolvePrintTheLevelsWarnings) {
  const std::string text = "start 700 100 1 1\nend 300 300\nend 310 300\n";
  WriteText(P("trap.txt"), text);
  game::level::Error e;
  const auto level = game::level::ParseLevelText(text, P("trap.txt"), &e);
  ASSERT_TRUE(level) << e.Message;
  std::string want;
  for (const auto& w : game::level::LevelWarnings(*level)) {
    want += P("trap.txt") + ": warning: " + w + "\n";
  }
  ASSERT_NE(want.find("outside the window"), std::string::npos) << want;
  ASSERT_NE(want.find("ends 1 and 2 are 10 px apart"), std::string::npos) << want;

  const ToolRun compile = Tool({"compile", P("trap.txt"), "-o", P("trap.lvl")});
  EXPECT_EQ(compile.Status, 0);
  EXPECT_EQ(compile.Err, want);
  const ToolRun check = Tool({"check", P("trap.txt")});
  EXPECT_EQ(check.Status, 0);
  EXPECT_EQ(check.Err, want);
  EXPECT_EQ(check.Out, P("trap.txt") + ": the game plays it: 1 start, 2 ends, 0 obstacles\n" +
                           P("trap.txt") + ": par 1, fair par 1, difficulty 3.0\n");
  const ToolRun solve = Tool({"solve", P("trap.txt"), "--max-states", "1000"});
  EXPECT_EQ(solve.Err.substr(0, want.size()), want);
  // The compiled file gives the same findings.
  std::string from_file = want;
  for (std::size_t at = 0; (at = from_file.find("trap.txt", at)) != std::string::npos;) {
    from_file.replace(at, 8, "trap.lvl");
  }
  EXPECT_EQ(Tool({"check", P("trap.lvl")}).Err, from_file);
  WriteText(P("sound.txt"), "start 100 100 1 1\nend 400 400\n");
  EXPECT_EQ(Tool({"compile", P("sound.txt"), "-o", P("sound.lvl")}).Err, "");
}

// A line that can never reach an end proves there is no solution: check says which line and
// fails. Where the search only found none, that is no proof, and the level still passes.
TEST_F(LevelTool, CheckFailsALevelProvenUnsolvableAndSaysWhyOthersHaveNoPar) {
  WriteText(P("stuck.txt"), "start 100 100 1 1\nstart 100 300 1 0\nend 500 500\n");
  const ToolRun stuck = Tool({"check", P("stuck.txt")});
  EXPECT_EQ(stuck.Status, 1) << stuck.Err;
  EXPECT_NE(stuck.Out.find(P("stuck.txt") + ": no solution: line 2 can reach no end: "),
            std::string::npos)
      << stuck.Out;

  // The mirrored line would need the pointer far outside the window: the search finds no
  // solution, but a line that can move everywhere is no proof, so the level passes.
  WriteText(P("mirror.txt"), "start 100 100 1 1\nstart 100 100 -1 -1\nend 500 500\n");
  const ToolRun mirror = Tool({"check", P("mirror.txt")});
  EXPECT_EQ(mirror.Status, 0) << mirror.Err;
  EXPECT_NE(mirror.Out.find(P("mirror.txt") + ": no par: no solution: every reachable position"),
            std::string::npos)
      << mirror.Out;
}

// A level the game loads but no player can leave fails the check; one whose line begins in a
// wall is said, and checked on. The warning and the verdict agree on each.
TEST_F(LevelTool, CheckFailsALevelWithoutAnEndAndWarnsOfAStartInAWall) {
  const struct {
    const char* Name;
    std::string Text;
    int Status;
    std::string Out, Warning;  // the first line of each
  } cases[] = {
      {"no end", "start 100 100 1 1\nobstacle 200 200 10 10\n", 1,
       ": the game loads it, but it can never be finished: 1 start, 0 ends, 1 obstacle\n",
       ": warning: the level has no end: its lines can never finish, so it can never be left\n"},
      {"two lines, no end", "start 100 100 1 1\nstart 300 300 2 1\n", 1,
       ": the game loads it, but it can never be finished: 2 starts, 0 ends, 0 obstacles\n",
       ": warning: the level has no end"},
      {"start in a wall", "start 100 100 1 1\nend 400 400\nobstacle 50 50 100 100\n", 0,
       ": the game plays it: 1 start, 1 end, 1 obstacle\n",
       ": warning: start 1 at (100, 100) is inside obstacle 1: its line begins in a wall\n"},
      {"start on a wall's edge", "start 50 100 1 1\nend 400 400\nobstacle 50 50 100 100\n", 0,
       ": the game plays it: 1 start, 1 end, 1 obstacle\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteText(P("a.txt"), c.Text);
    ASSERT_EQ(Tool({"compile", P("a.txt"), "-o", P("a.lvl")}).Status, 0);
    const ToolRun check = Tool({"check", P("a.lvl")});
    EXPECT_EQ(check.Status, c.Status) << check.Err;
    EXPECT_EQ(check.Out.substr(0, check.Out.find('\n') + 1), P("a.lvl") + c.Out);
    if (c.Warning.empty()) {
      EXPECT_EQ(check.Err, "");
    } else {
      EXPECT_EQ(check.Err.rfind(P("a.lvl") + c.Warning, 0), 0u) << check.Err;
    }
  }
}

// The editor solves on a 20 px grid; the command line must give the same par without options.
TEST_F(LevelTool, SolveSearchesTheEditorsGridByDefault) {
  WriteText(P("wall.txt"), "start 120 320 1 1\nend 520 320\nobstacle 300 120 40 400\n");
  const ToolRun plain = Tool({"solve", P("wall.txt")});
  ASSERT_EQ(plain.Status, 0) << plain.Err;
  EXPECT_EQ(plain.Out, Tool({"solve", P("wall.txt"), "--grid", "20"}).Out);
  EXPECT_NE(plain.Out, Tool({"solve", P("wall.txt"), "--grid", "40"}).Out)
      << "the grids differ in their candidate positions";
}

TEST_F(LevelTool, FailedCompileLeavesTheOldFileAlone) {
  WriteText(P("out.lvl"), "old");
  WriteText(P("bad.txt"), "start 1 2 3\n");
  EXPECT_EQ(Tool({"compile", P("bad.txt"), "-o", P("out.lvl")}).Status, 1);
  EXPECT_EQ(ReadText(P("out.lvl")), "old");
}

// The check that keeps a set of levels from repeating its walls: each pair over the limit named
// with its figures, a failing status while there is one.
TEST_F(LevelTool, OverlapNamesThePairsThatShareTooMuch) {
  WriteText(P("a.txt"), "start 20 20 1 1\nend 600 600\nobstacle 0 0 32 8\n");   // cells 0-3
  WriteText(P("b.txt"), "start 20 20 1 1\nend 600 600\nobstacle 16 0 32 8\n");  // cells 2-5
  WriteText(P("c.txt"), "start 20 20 1 1\nend 600 600\nobstacle 0 0 24 8\n");   // cells 0-2
  WriteText(P("d.txt"), "start 20 20 1 1\nend 600 600\nobstacle 300 300 8 8\n");
  const ToolRun shared = Tool({"overlap", P("a.txt"), P("b.txt"), P("c.txt"), P("d.txt")});
  EXPECT_EQ(shared.Status, 1) << shared.Err;
  EXPECT_EQ(shared.Out, P("a.txt") + " and " + P("c.txt") +
                            " share 75 % of their obstacle cells (3 of 4)\n"
                            "1 of 6 pairs share more than 50 % of their obstacle cells\n");
  const ToolRun looser = Tool({"overlap", P("a.txt"), P("c.txt"), "--most", "75"});
  EXPECT_EQ(looser.Status, 0) << looser.Out;
  EXPECT_EQ(looser.Out, "0 of 1 pair shares more than 75 % of their obstacle cells\n");
}

TEST_F(LevelTool, HelpListsTheCommands) {
  const ToolRun r = Tool({"--help"});
  EXPECT_EQ(r.Status, 0);
  for (const char* word : {"compile", "dump", "render", "solve", "overlap"}) {
    EXPECT_NE(r.Out.find(word), std::string::npos) << word;
  }
}

TEST_F(LevelTool, SolveWritesAScriptThatRenderPlaysIn) {
  WriteText(P("wall.txt"), "start 120 320 1 1\nend 520 320\nobstacle 300 120 40 400\n");
  const ToolRun solve = Tool({"solve", P("wall.txt"), "-o", P("wall.solution")});
  ASSERT_EQ(solve.Status, 0) << solve.Err;
  EXPECT_NE(solve.Out.find("par 2"), std::string::npos) << solve.Out;
  const ToolRun render =
      Tool({"render", P("wall.txt"), "--solution", P("wall.solution"), "-o", P("wall.png")});
  ASSERT_EQ(render.Status, 0) << render.Err;

  std::string error;
  const auto image = platform::LoadImage(P("wall.png"), false, &error);
  ASSERT_TRUE(image) << error;
  ASSERT_EQ(image->Width, 640);
  ASSERT_EQ(image->Height, 640);
  auto at = [&](int x, int y) { return image->Pixels[y * 640 + x] & 0xFFFFFF; };
  EXPECT_EQ(at(5, 5), 0xFFFFFFu);      // background
  EXPECT_EQ(at(320, 300), 0x404040u);  // the wall
  // The end is reached: its marker is green somewhere around it.
  bool green = false;
  for (int y = 308; y <= 332; ++y) {
    for (int x = 508; x <= 532; ++x) green = green || at(x, y) == 0x00FF00u;
  }
  EXPECT_TRUE(green);
  // The committed path goes over the wall, so some dark grey lies above it.
  bool path_above = false;
  for (int y = 0; y < 40; ++y) {
    for (int x = 250; x < 390; ++x) path_above = path_above || at(x, y) == 0x404040u;
  }
  EXPECT_TRUE(path_above);
}

TEST_F(LevelTool, RenderRefusesASolutionThatDoesNotPlay) {
  WriteText(P("wall.txt"), "start 120 320 1 1\nend 520 320\nobstacle 300 120 40 400\n");
  WriteText(P("wrong.solution"), "move 520 320\nclick\n");
  const ToolRun r =
      Tool({"render", P("wall.txt"), "--solution", P("wrong.solution"), "-o", P("x.png")});
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("line 2: click ignored, a segment is blocked"), std::string::npos) << r.Err;
  EXPECT_FALSE(fs::exists(P("x.png")));
}

TEST_F(LevelTool, SolveSaysWhenThereIsNoSolution) {
  WriteText(P("none.txt"), "start 320 320 1 1\n");
  const ToolRun r = Tool({"solve", P("none.txt")});
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find(P("none.txt") + ": no solution"), std::string::npos) << r.Err;
}

// What generate writes is a level a maker ships as it is: the source compiles to the level file,
// solve finds the par it printed, and the solution script plays it to the end.
TEST_F(LevelTool, GenerateWritesASourceItsLevelAndASolutionThatPlays) {
  const ToolRun r = Tool({"generate", "--seed", "10", "--lines", "2", "--factors", "2,-1 -2,0 3,1",
                          "-o", P("made.lvl")});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Err, "");
  const std::string text = ReadText(P("made.txt"));
  EXPECT_EQ(
      text.rfind("# Generated from seed 10, 2 lines, par 3 to 5, factors 2,-1 -2,0 3,1: par ", 0),
      0u)
      << text;
  ASSERT_EQ(Tool({"compile", P("made.txt"), "-o", P("again.lvl")}).Status, 0);
  EXPECT_EQ(ReadText(P("again.lvl")), ReadText(P("made.lvl")));
  const auto par_at = r.Out.find("par ");
  ASSERT_NE(par_at, std::string::npos) << r.Out;
  const std::string par = r.Out.substr(par_at, r.Out.find(',', par_at) - par_at);
  const ToolRun solve = Tool({"solve", P("made.lvl")});
  EXPECT_NE(solve.Out.find(": " + par + " ("), std::string::npos) << r.Out << solve.Out;
  EXPECT_EQ(solve.Out.find("single commit"), std::string::npos) << solve.Out;
  const ToolRun render =
      Tool({"render", P("made.lvl"), "--solution", P("made.solution"), "-o", P("made.png")});
  EXPECT_EQ(render.Status, 0) << render.Err;

  // A difficulty asked: the figure check prints lies within 1 of it.
  ASSERT_EQ(Tool({"generate", "--seed", "6", "--difficulty", "10", "-o", P("hard")}).Status, 0);
  const ToolRun check = Tool({"check", P("hard.lvl")});
  const auto at = check.Out.find("difficulty ");
  ASSERT_NE(at, std::string::npos) << check.Out;
  const double figure = std::stod(check.Out.substr(at + 11));
  EXPECT_GE(figure, 9.0);
  EXPECT_LE(figure, 11.0);

  // The same request again gives the same bytes.
  ASSERT_EQ(Tool({"generate", "--seed", "10", "--lines", "2", "--factors", "2,-1;-2,0;3,1", "-o",
                  P("twice")})
                .Status,
            0);
  EXPECT_EQ(ReadText(P("twice.lvl")), ReadText(P("made.lvl")));
}

TEST_F(LevelTool, GenerateSaysInOneLineWhatItCannotDo) {
  const struct {
    std::vector<std::string> Args;
    std::string Err;
    bool Alone;  // a request read but not to be met: the line alone, no pointer to --help
  } cases[] = {
      {{"--seed", "12", "--lines", "1", "--par", "12", "--attempts", "3"},
       "skerrilan-level: no level with par 12 for 1 line from seed 12 after 3 attempts\n",
       true},
      {{"--seed", "12", "--lines", "1", "--par", "12", "--attempts", "1"},
       "skerrilan-level: no level with par 12 for 1 line from seed 12 after 1 attempt\n",
       true},
      {{"--seed", "1", "--lines", "1", "--par", "40"},
       "skerrilan-level: a par of 40 is more than the 12 commits the solver searches\n",
       true},
      {{"--seed", "-1"},
       "skerrilan-level: option '--seed' needs a whole number from 0 to 18446744073709551615, "
       "got '-1'\n",
       false},
      {{"--seed", "1", "--par", "4-"},
       "skerrilan-level: option '--par' needs P or LO-HI with whole numbers from 1 to 99, got "
       "'4-'\n",
       false},
      {{"--seed", "1", "--par", "5-4"}, "skerrilan-level: the par band 5 to 4 is empty\n", true},
      {{"--seed", "1", "--lines", "5"},
       "skerrilan-level: option '--lines' needs a number from 1 to 4, got '5'\n",
       false},
      {{"--seed", "1", "--factors", "0,0"},
       "skerrilan-level: factors '0,0': 0,0 would make a line that never moves\n",
       false},
      {{"--lines", "2"}, "skerrilan-level: generate needs --seed N\n", false},
      {{"--seed", "1", "--par", "3", "--difficulty", "8"},
       "skerrilan-level: generate takes --par or --difficulty, not both\n",
       false},
      {{"--seed", "1", "--difficulty", "8.25"},
       "skerrilan-level: option '--difficulty' needs D or LO-HI, figures from 0 to 99.9 with one "
       "decimal at most, got '8.25'\n",
       false},
      {{"--seed", "1", "--difficulty", "9-8"},
       "skerrilan-level: the difficulty band 9.0 to 8.0 is empty\n",
       true},
      {{"--seed", "2", "--lines", "1", "--difficulty", "60", "--attempts", "2"},
       "skerrilan-level: no level with difficulty 59.0 to 61.0 for 1 line from seed 2 after 2 "
       "attempts\n",
       true},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"generate"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    args.insert(args.end(), {"-o", P("no")});
    const ToolRun r = Tool(args);
    EXPECT_EQ(r.Status, 2) << c.Err;
    // The message, then the pointer to --help for a request the tool could not read; a request
    // read but not to be met is the one line alone.
    EXPECT_EQ(c.Alone ? r.Err : r.Err.substr(0, c.Err.size()), c.Err);
    EXPECT_FALSE(fs::exists(P("no.lvl")) || fs::exists(P("no.txt")));
  }
}

// The daily level of a date is the generator's level for the date's seed under the options
// docs/making-levels.md gives, so the command written there makes it too.
TEST_F(LevelTool, DailyLevelIsWhatGenerateMakesFromTheDatesSeed) {
  for (const std::string date : {"2026-12-17", "2028-02-29", "2027-01-01"}) {
    SCOPED_TRACE(date);
    const ToolRun daily = Tool({date, "-o", P("daily.lvl")}, SKERRILAN_DAILY_TOOL);
    ASSERT_EQ(daily.Status, 0) << daily.Err;
    const std::string seed =
        daily.Out.substr(date.size() + 7, daily.Out.find(',') - date.size() - 7);
    EXPECT_EQ(daily.Out.rfind(date + ": seed " + seed + ", par ", 0), 0u) << daily.Out;
    const ToolRun made =
        Tool({"generate", "--seed", seed, "--lines", "2", "--par", "4-7", "-o", P("made")});
    ASSERT_EQ(made.Status, 0) << made.Err;
    EXPECT_EQ(ReadText(P("daily.lvl")), ReadText(P("made.lvl")));
  }
  for (const char* bad : {"2026-13-01", "yesterday"}) {
    const ToolRun refused = Tool({bad}, SKERRILAN_DAILY_TOOL);
    EXPECT_EQ(refused.Status, 2);
    EXPECT_EQ(refused.Err.rfind("skerrilan-daily: '" + std::string(bad) + "' ", 0), 0u)
        << refused.Err;
  }
}

}  // namespace

namespace {

TEST_F(LevelTool, ProveSaysProvenNoSolutionOrNotApplicable) {
  WriteText(P("wall.txt"), "start 120 320 1 1\nend 520 320\nobstacle 300 120 40 400\n");
  ToolRun r = Tool({"prove", P("wall.txt")});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find(P("wall.txt") + ": proven 2: ("), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("under the game's own test: proven 2"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("positions swept"), std::string::npos) << r.Out;

  WriteText(P("none.txt"), "start 320 320 1 1\n");
  r = Tool({"prove", P("none.txt"), "--fair"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find(P("none.txt") + ": no solution"), std::string::npos) << r.Err;

  WriteText(P("outside.txt"), "start 700 320 1 1\nend 100 100\n");
  r = Tool({"prove", P("outside.txt")});
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("proof not applicable: the first start lies outside the window"),
            std::string::npos)
      << r.Err;

  r = Tool({"prove", P("wall.txt"), "--fair", "--max-rows", "1"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("at least 1, at most 2: no proof within the limit of 1 rows swept"),
            std::string::npos)
      << r.Out;
}

}  // namespace
