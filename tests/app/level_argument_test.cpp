// What --level accepts: a level file, a level's code or a link carrying one, each checked as the
// game checks its levels; anything else is refused with the reason, before any window opens.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <cstdio>

#include "app/level_argument.h"
#include "game/level/level_code.h"
#include "game/records.h"
#include "game/storage.h"

namespace {

namespace fs = std::filesystem;

// Turns each value into four bytes, lowest byte first, so {100} gives 100, 0, 0, 0; the cast to
// uint32_t makes the shifts act on an unsigned value, so negative values give their
// two's-complement bytes.
std::string LittleEndian(const std::vector<std::int32_t>& values) {
  std::string bytes;
  for (std::int32_t v : values) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(u >> shift));
  }
  return bytes;
}

// Twelve values, 48 bytes, whose counts announce 1 start, 1 end and 0 obstacles, as the
// broken-file messages below show; every accepted case must give back exactly these bytes as level
// 1.
const std::string kLevel = LittleEndian({1, 1, 0, 0, 0, 0, 100, 100, 1, 1, 200, 200});
// The same level as a code, made by the game's own encoder, so the code and link cases stay in
// step with kLevel.
const std::string kCode = game::level::EncodeLevelCode(kLevel);
// Another level's code, the name of a folder in the cases' directory.
const std::string kFolderCode =
    game::level::EncodeLevelCode(LittleEndian({1, 1, 0, 0, 0, 0, 50, 50, 1, 1, 250, 250}));
// With the 24-byte head written below, 24 + 16 × 134,217,726 = 2,147,483,640 bytes, so the size
// matches the counts and only the limit of 10000 records can refuse it.
constexpr std::int32_t kHugeObstacles = 134'217'726;

// One --level value and its outcome: an accepted one must yield kLevel, a refused one a reason
// that contains problem.
struct ArgumentCase {
  const char* name;
  std::string arg;
  bool ok;
  std::string problem;  // a part of the reason, when refused
};

// A scratch directory as the working directory, holding the files the cases name.
class LevelArgument : public ::testing::TestWithParam<ArgumentCase> {
 protected:
  // Every case names relative paths, so the working directory moves into a new scratch directory;
  // old_dir_ lets TearDown move back out before deleting it.
  void SetUp() override {
    old_dir_ = fs::current_path();
    // A fresh name of its own, as mkdtemp gives, on every system.
    std::random_device random;
    // create_directory returns false when the name already exists, so the loop draws again until
    // it has made a directory of its own.
    do {
      dir_ = fs::temp_directory_path() / ("skerrilan-arg-" + std::to_string(random()));
    } while (!fs::create_directory(dir_));
    fs::current_path(dir_);
    // A directory with a .lvl name, so that an extension alone is shown not to make a level file.
    fs::create_directories("levels/folder.lvl");
    // A folder whose name, without a dot, is a valid level code.
    fs::create_directories(kFolderCode);
    // A file name may hold '#' and '=', so this directory also reads as a link carrying kCode; its
    // case expects the folder to be named rather than the code inside the name to be played.
    fs::create_directories("levels/shared#level=" + kCode);
#ifndef _WIN32
    // A named pipe on disk: opening it to read would wait for a writer, so its case expects a
    // refusal from its type alone.
    ASSERT_EQ(mkfifo("levels/pipe.lvl", 0600), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // snprintf keeps the path within sun_path; the bind then leaves a socket file at that path,
    // which stays after the descriptor is closed.
    std::snprintf(address.sun_path, sizeof address.sun_path, "levels/socket.lvl");
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(sock);
#endif
    // An ordinary level file, and below it one without an extension; both hold kLevel whole.
    Write("levels/17.lvl", kLevel);
    Write("mine", kLevel);
#ifndef _WIN32
    Write("levels/odd\nname.lvl", kLevel);
#endif
    // 40 of kLevel's 48 bytes: the counts still announce 1 start and 1 end, so the reason must
    // call the file broken and give those counts.
    Write("levels/cut.lvl", kLevel.substr(0, 40));
    // A text source, which is refused with the command that compiles it into a .lvl file.
    Write("levels/17.txt", "start 100 100 1 1\nend 200 200\n");
    // Codes and links in files, as one too long for a command line is passed.
    Write("levels/code", kCode + "\n");
    // A CR LF, spaces and a newline around the link must all be ignored.
    Write("levels/link.txt", "\r\n  http://localhost:8640/#level=" + kCode + " \r\n");
    // 60 of kCode's characters decode to 60 × 3 / 4 = 45 bytes, three short of the 48 the counts
    // need, as the CutCodeInAFile reason states.
    Write("levels/cut-code", kCode.substr(0, 60));
    Write("levels/cut-link", "http://localhost:8640/#level=" + kCode.substr(0, 60) + "\n");
    // Text that is neither a level's bytes nor a code or link, refused with its own reason.
    Write("levels/notes", "a level\nto make\n");
    // 2 GB whose counts match it, as holes: refused from its counts, never read.
    Write("levels/huge.lvl", LittleEndian({0, 0, kHugeObstacles, 0, 0, 0}));
    fs::resize_file("levels/huge.lvl", 24 + 16 * std::uintmax_t{kHugeObstacles});
  }
  // Moves back out first, since the directory to be removed is the working directory; the
  // error_code form keeps a failed removal from throwing.
  void TearDown() override {
    fs::current_path(old_dir_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Binary mode keeps newlines as written, and the temporary stream closes at the end of the
  // statement, before any case reads the file.
  static void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  fs::path old_dir_, dir_;
};

TEST_P(LevelArgument, GivesTheLevelOrSaysWhatIsWrong) {
  const ArgumentCase& c = GetParam();
  std::string problem;
  ::testing::internal::CaptureStderr();
  // Nothing may reach stderr on either outcome; the reason only comes back through problem, for
  // the caller to report.
  const auto storage = app::LevelArgumentStorage(c.arg, &problem);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "main reports, once";
  if (!c.ok) {
    EXPECT_EQ(storage, nullptr);
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    return;
  }
  ASSERT_NE(storage, nullptr) << problem;
  // An accepted argument acts as a one-level game: level 1 is the level, level 2 is absent so the
  // closing word follows, and progress starts at 1.
  const auto level = storage->ReadLevel(1);
  ASSERT_TRUE(level.has_value());
  EXPECT_EQ(level->Bytes, kLevel);
  EXPECT_EQ(storage->ReadLevel(2), std::nullopt) << "the closing word follows";
  EXPECT_EQ(storage->LoadProgress(), 1);
  // No newline or escape byte may reach the name messages use, even for the file whose own name
  // holds a newline.
  EXPECT_EQ(storage->LevelName(1).find_first_of("\n\x1b"), std::string::npos)
      << "the name the game's messages give the level";
  // Saving writes no progress file into the working directory, so playing an argument's level
  // leaves the normal game's saved progress untouched.
  storage->SaveProgress(2);
  EXPECT_FALSE(fs::exists("progress"));
}

// Each case's name becomes its test name; gtest allows only letters, digits and underscores there,
// so the names are written without spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelArgument,
    ::testing::Values(
        ArgumentCase{"RelativeFile", "levels/17.lvl", true, ""},
        ArgumentCase{"FileWithoutExtension", "mine", true, ""},
#ifndef _WIN32  // Windows names cannot hold control characters
        ArgumentCase{"FileWithNewlineInItsName", "levels/odd\nname.lvl", true, ""},
#endif
        ArgumentCase{"Code", kCode, true, ""},
        ArgumentCase{"LinkToThePage", "http://localhost:8640/#level=" + kCode, true, ""},
        ArgumentCase{"LinkToTheEditor", "editor.html#level=" + kCode, true, ""},
        ArgumentCase{"MissingFile", "levels/18.lvl", false,
                     "there is no level file 'levels/18.lvl'"},
        ArgumentCase{"Folder", "levels/folder.lvl", false,
                     "'levels/folder.lvl' is a folder, not a level file"},
        ArgumentCase{"FolderNamedLikeACode", kFolderCode, false, "is a folder, not a level file"},
        ArgumentCase{"FolderNamedLikeALink", "levels/shared#level=" + kCode, false, "is a folder"},
#ifndef _WIN32
        ArgumentCase{"Fifo", "levels/pipe.lvl", false,
                     "'levels/pipe.lvl' is a named pipe (FIFO), not a level file"},
        ArgumentCase{"Device", "/dev/null", false, "'/dev/null' is a device, not a level file"},
        ArgumentCase{"Socket", "levels/socket.lvl", false, "is a socket, not a level file"},
#endif
        // A name is echoed on one line, whatever it holds.
        ArgumentCase{"NameWithNewlineAndEscapes", "levels/a\n\x1b[31mb.lvl", false,
                     "file 'levels/a\\n\\x1b[31mb.lvl'"},
        ArgumentCase{"LongNameCutBeforeAWholeLetter",
                     "levels/" + std::string(32, 'x') + "\xC3\xA4.lvl", false,
                     "'levels/" + std::string(32, 'x') + "...' (45 characters)"},
        ArgumentCase{"BrokenFile", "levels/cut.lvl", false,
                     "level file 'levels/cut.lvl' is broken: its counts announce 1 start, 1 end"},
        ArgumentCase{"TooLargeFile", "levels/huge.lvl", false,
                     "level file 'levels/huge.lvl' is too large to play: its counts announce "
                     "134217726 records (0 starts, 0 ends and 134217726 obstacles), more than the "
                     "10000 a level may hold"},
        ArgumentCase{
            "CodeLongerThanTheLargestLevel",
            std::string(static_cast<std::size_t>(game::level::kMostCodeCharacters) + 2, 'A'), false,
            "characters), and as a level code it is damaged or cut short (the level code "
            "is 349528 characters long, more than the 349526"},
        ArgumentCase{"TextSource", "levels/17.txt", false,
                     "skerrilan-level compile levels/17.txt -o LEVEL.lvl"},
        ArgumentCase{"WordThatIsNoCode", "level", false,
                     "there is no level file 'level', and as a level code it is damaged or cut "
                     "short (a base64url code cannot be 5 characters long"},
        ArgumentCase{"WordsThatAreNoCode", "my level", false,
                     "there is no level file 'my level', and it is no level code or link"},
        ArgumentCase{"Empty", "", false, "the value is empty"},
        ArgumentCase{"CodeInAFile", "levels/code", true, ""},
        ArgumentCase{"LinkInATextFileWithWhiteSpace", "levels/link.txt", true, ""},
        ArgumentCase{"CutCodeInAFile", "levels/cut-code", false,
                     "the level code in 'levels/cut-code' is damaged or cut short (the code holds "
                     "no level the game can play: its counts announce 1 start, 1 end and 0 "
                     "obstacles, which need 48 bytes, but it has 45)"},
        ArgumentCase{"CutLinkInAFile", "levels/cut-link", false,
                     "the link in 'levels/cut-link' is damaged or cut short (the code holds"},
        ArgumentCase{"TextThatIsNoLevel", "levels/notes", false,
                     "'levels/notes' holds text, but neither a level file's bytes nor one level "
                     "code or link"},
        ArgumentCase{"CutCode", kCode.substr(0, 60), false,
                     "as a level code it is damaged or cut short (the code holds no level the "
                     "game can play: its counts announce 1 start, 1 end and 0 obstacles, which "
                     "need 48 bytes, but it has 45)"},
        ArgumentCase{
            "CutLink", "http://localhost:8640/#level=" + kCode.substr(0, 60), false,
            "the link 'http://localhost:8640/#level=AQAAAAEAAAA...' (89 characters) is damaged or "
            "cut short (the code holds"},
        ArgumentCase{"LongBadCodeIsShortened", std::string(200, 'A') + "*", false,
                     "'AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA...' (201 characters), and as a "
                     "level code it is damaged"},
        ArgumentCase{"LinkWithoutLevel", "http://localhost:8640/#about", false,
                     "carries no level: the link has no \"#level=\""}),
    [](const auto& info) { return std::string(info.param.name); });

// The largest level's code is longer than one command-line argument may be (128 KiB on Linux):
// a file holding it, or a link ending in it, passes it whole.
TEST_F(LevelArgument, TheLargestLevelsCodePassesInAFile) {
  // Starts from kLevel and pads to the largest size a level may have; the padding byte only
  // lengthens the level.
  std::string largest = kLevel;
  largest.resize(static_cast<std::size_t>(game::level::kMostBytes), '\x5a');
  const std::string code = game::level::EncodeLevelCode(largest);
  // The encoder must reach exactly kMostCodeCharacters, the bound that
  // CodeLongerThanTheLargestLevel exceeds by two.
  ASSERT_EQ(static_cast<std::int64_t>(code.size()), game::level::kMostCodeCharacters);
  // 128 << 10 is 131,072 bytes, the 128 KiB limit per argument, so this code could not pass as a
  // single argument on Linux.
  ASSERT_GT(code.size(), std::size_t{128} << 10);
  Write("largest", code + "\n");
  Write("largest-link", "https://example.org/games/skerrilan/#level=" + code);
  for (const char* file : {"largest", "largest-link"}) {
    std::string problem;
    // ReadLevelArgument gives the level's bytes, which must match largest byte for byte whether
    // the file holds the code or a link ending in it.
    EXPECT_EQ(app::ReadLevelArgument(file, &problem), largest) << file << ": " << problem;
  }
}

}  // namespace

namespace {

// A bare number is a level to start at, unless a file has that name; digits beyond any level
// number are a code's.
TEST(LevelNumberArgument, DigitsAreALevelNumberUnlessAFileHasThatName) {
  // The process id keeps this directory apart from that of another test process running at the
  // same time.
  const fs::path dir = fs::temp_directory_path() / ("skerrilan-number-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  // With a file named 7 present, "7" must be taken as that file rather than as level 7.
  std::ofstream("7", std::ios::binary) << "a file named 7";
  // 0 and 007 count as numbers; 1234567890 has more digits than any level number and is left to be
  // read as a code; a sign, a dot or a letter make it no number at all.
  const struct {
    const char* arg;
    std::optional<std::int32_t> number;
  } cases[] = {{"5", 5},
               {"30", 30},
               {"0", 0},
               {"007", 7},
               {"7", std::nullopt},
               {"-3", std::nullopt},
               {"5.lvl", std::nullopt},
               {"", std::nullopt},
               {"1234567890", std::nullopt},
               {"12a", std::nullopt}};
  for (const auto& c : cases) {
    EXPECT_EQ(app::LevelNumberArgument(c.arg), c.number) << "'" << c.arg << "'";
  }
  // Moves back out before removing the directory it was working in.
  fs::current_path(old);
  fs::remove_all(dir);
}

// Started at a chosen level, the game plays on from it with the storage's own progress after.
TEST(StartAtLevel, GivesTheChosenLevelOnceThenTheStoragesOwn) {
  // Progress 9 is already saved, and the wrapper must hide it on the first load.
  game::MemoryStorage files;
  files.SaveProgress(9);
  // The first load reports the chosen 4 in place of the stored 9.
  app::StartAtLevel start(files, 4);
  EXPECT_EQ(start.LoadProgress(), 4);
  // The save passes through to files, and from then on loads return the storage's own value, 5.
  start.SaveProgress(5);
  EXPECT_EQ(files.Progress(), 5);
  EXPECT_EQ(start.LoadProgress(), 5);
  game::Records records;
  records.Reached(12);
  files.SaveRecords(game::EncodeRecords(records));
  // With records present, the highest comes from them, 12, and not from the progress of 5.
  EXPECT_EQ(app::HighestReached(files), 12);
  // Records that fail to decode make HighestReached fall back to the progress.
  files.SaveRecords("damaged");
  EXPECT_EQ(app::HighestReached(files), 5) << "without records, the level the progress names";
}

}  // namespace
