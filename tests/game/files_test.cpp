/*
 * Tests for reading level files and for loading and saving the progress file, each run in the
 * scratch directory the fixture makes under res/lvl. A level file is six little-endian int32
 * counts (starts, ends, obstacles, lasers, portals, switches), then 16-byte start records, 8-byte
 * end records and 16-byte obstacle records. The tests check what a load puts in the game state,
 * the pointer calls made on the scripted input, and the message and result for broken or oversized
 * files. Loads of large or sparse files first run in a forked child under a memory limit, and the
 * same load repeats in the test process only if the child passed.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "game/files.h"
#include "game/model.h"
#include "game_fixture.h"

namespace {

using game_test::GameDir;
using game_test::LittleEndian;
namespace fs = std::filesystem;

// Sorted, so the comparison with an expected list does not depend on the order the directory is
// listed in.
std::vector<std::string> DirEntries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The path always uses backslashes, and a negative number keeps its minus sign: -7 gives
// res\lvl\-7.lvl.
TEST(LevelPath, DecimalNumberWithSign) {
  EXPECT_EQ(game::LevelPath(12), "res\\lvl\\12.lvl");
  EXPECT_EQ(game::LevelPath(0), "res\\lvl\\0.lvl");
  EXPECT_EQ(game::LevelPath(-7), "res\\lvl\\-7.lvl");
}

using LevelFile = GameDir;

// Counts 1,1,0,0,0,0 announce one start and one end: 24 header bytes, plus 16 for the start
// (100,100 with factor 1,1), plus 8 for the end (200,200), make 48.
TEST_F(LevelFile, TheFortyEightByteExample) {
  WriteLevel(3, {1, 1, 0, 0, 0, 0, 100, 100, 1, 1, 200, 200});
  ASSERT_EQ(fs::file_size(LevelFilePath(3)), 48u);
  state.Level = 3;
  input.Press();  // made before the level was ready: must not carry over
  input.MovePointer(30, 30);

  // The press and pointer move made above are still pending in the scripted input when the load
  // runs.
  EXPECT_EQ(game::LoadLevel(state, context, 3), game::kLevelLoaded);

  EXPECT_EQ(state.Level, 3);
  EXPECT_EQ(state.Finished, 0);
  EXPECT_EQ(state.EndsReached, 0);
  ASSERT_NE(state.DoneLines, nullptr);
  EXPECT_TRUE(state.DoneLines->empty());
  ASSERT_EQ(state.Starts.size(), 1u);
  ASSERT_EQ(state.Lines.size(), 1u);
  ASSERT_EQ(state.Ends.size(), 1u);
  EXPECT_TRUE(state.Obstacles.empty());
  const auto& start = *state.Starts[0];
  const auto& line = *state.Lines[0];
  EXPECT_EQ(start.Position->X, 100.0f);
  EXPECT_EQ(start.MSFactor->Y, 1.0f);
  EXPECT_EQ(line.Position->X, 100.0f);
  EXPECT_EQ(line.EndPosition->Y, 100.0f);
  EXPECT_EQ(line.err, 0);
  // Three separate vectors: the first segment shares nothing with its start or with itself.
  EXPECT_NE(line.Position, line.EndPosition);
  EXPECT_NE(line.Position, start.Position);
  EXPECT_EQ(state.Ends[0]->Position->X, 200.0f);
  EXPECT_EQ(state.Ends[0]->fin, 0);

  // The load moves the pointer to the first start, discards pending mouse input, then reads motion
  // and presses, which drains what was queued before the load.
  EXPECT_EQ(input.Calls(), (std::vector<std::string>{"MoveMouse 100 100", "DiscardMouse", "MotionX",
                                                     "MotionY", "LeftPresses"}));
  EXPECT_EQ(state.MouseClicks, 0);
  // An update after the load sees no motion and no click, so the early press was consumed by the
  // load.
  game::TInput::Update(state, context.InputSource);
  EXPECT_EQ(state.MouseDX, 0);
  EXPECT_EQ(state.MouseClicks, 0);
}

// One well-formed level file and the state a load of it must produce. The three trailing counts
// are compared with the Length fields only, because no records are read for them.
struct LayoutCase {
  const char* name;
  std::vector<std::int32_t> values;
  std::string trailing;
  std::size_t starts, ends, obstacles;
  std::int64_t lasers, portals, switches;
  // The last record read: an end's or an obstacle's x.
  float last_end_x, last_obstacle_x;
  // Bytes of holes after the trailing bytes: a sparse file, long but taking no disk.
  std::int64_t sparse_tail = 0;
};

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer the address-space limit is skipped, and a smaller tail is used.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif
// A sanitizer reserves terabytes of address space for itself, so there only the memory used is
// measured, over a shorter tail.
constexpr std::int64_t kHugeTail = kSanitized ? std::int64_t{256} << 20 : std::int64_t{3} << 29;
// 512 MiB of address space for the child: a load that sizes storage from a huge count fails there
// instead of in the test process.
constexpr long kMemoryLimitBytes = 512L << 20;
// 64 MiB, in the kilobytes PeakKb reports, as the most the child's peak may rise during one load.
constexpr long kMostGrowthKb = 64L << 10;

#ifdef _WIN32
// No fork there: the load runs in the test process, without a limit.
void ExpectLoadInLittleMemory(std::int32_t, std::int32_t) {}
#else
// The peak resident size so far. A later value minus an earlier one gives how far a load raised
// the high-water mark, and never a negative amount.
long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Loads level n in a child process under a memory limit, so that a load that reads more than the
// counts reach fails instead of taking the machine's memory. The child's stderr is silenced.
void ExpectLoadInLittleMemory(std::int32_t n, std::int32_t result) {
  // The child inherits the scratch directory as its working directory, so it opens the same
  // res/lvl files.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Messages the broken load writes would otherwise mix into the parent's captured output.
    freopen("/dev/null", "w", stderr);
    if (!kSanitized) {
      const rlimit limit{kMemoryLimitBytes, kMemoryLimitBytes};
      setrlimit(RLIMIT_AS, &limit);
    }
    const long before = PeakKb();
    // A fresh game of the child's own, so the fixture's state is untouched by this load.
    game::Game child_game;
    const bool loaded = game::LoadLevel(child_game.State, child_game.Context, n) == result;
    // _exit skips the child's copies of the test framework's exit handlers. Code 1 means an
    // unexpected result and code 2 means too much memory growth.
    _exit(!loaded ? 1 : PeakKb() - before > kMostGrowthKb ? 2 : 0);
  }
  // The parent blocks until the child ends, so only one load of the file runs at a time.
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Fatal, so that the caller does not go on to load the file in the test process itself.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << (WIFSIGNALED(status)        ? "killed by signal " + std::to_string(WTERMSIG(status))
          : WEXITSTATUS(status) == 1 ? std::string("another result")
          : WEXITSTATUS(status) == 2 ? std::string("took more than 64 MB")
                                     : "exit status " + std::to_string(WEXITSTATUS(status)));
}
#endif

// Takes its scratch directory from GameDir and its case from the parameter.
class LevelLayout : public GameDir, public ::testing::WithParamInterface<LayoutCase> {};

// Each case is loaded twice: first in a memory-limited child, then in the test process for the
// checks on the state.
TEST_P(LevelLayout, ReadsTheRecordsTheCountsAnnounce) {
  const LayoutCase& c = GetParam();
  WriteLevel(1, c.values, c.trailing);
  // Extends the file with zero bytes after the trailing text, which the load must never reach.
  if (c.sparse_tail > 0) {
    fs::resize_file(LevelFilePath(1), fs::file_size(LevelFilePath(1)) + c.sparse_tail);
  }
  // Stops the test here if the child failed, so a runaway load is not repeated in this process.
  ASSERT_NO_FATAL_FAILURE(ExpectLoadInLittleMemory(1, game::kLevelLoaded));
  ASSERT_EQ(game::LoadLevel(state, context, 1), game::kLevelLoaded);
  EXPECT_EQ(state.Starts.size(), c.starts);
  // Each start gives one line, so the two counts must match.
  EXPECT_EQ(state.Lines.size(), c.starts);
  EXPECT_EQ(state.Ends.size(), c.ends);
  EXPECT_EQ(state.Obstacles.size(), c.obstacles);
  EXPECT_EQ(state.Lasers.Length, c.lasers);
  EXPECT_EQ(state.Portals.Length, c.portals);
  EXPECT_EQ(state.Switches.Length, c.switches);
  for (const auto& s : state.Starts) EXPECT_NE(s, nullptr);
  for (const auto& l : state.Lines) EXPECT_NE(l, nullptr);
  if (c.ends > 0) {
    EXPECT_EQ(state.Ends.back()->Position->X, c.last_end_x);
  }
  if (c.obstacles > 0) {
    EXPECT_EQ(state.Obstacles.back()->Position->X, c.last_obstacle_x);
  }
  // With no start there is no pointer to place, and the input is never sampled.
  if (c.starts == 0) {
    EXPECT_TRUE(input.Calls().empty()) << "no pointer move, no sample";
  }
}

// With {-1,1,-5,-2,0,0,7,8}, the negative counts give empty lists and a zero length, and the
// single end is read at 7,8. With InertCounts, lasers 3, portals 2000000000 and switches 1 set
// only lengths, and the obstacle read after the end has x 9. TwoOfEach's last end is 11 and its
// last obstacle 60.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelLayout,
    ::testing::Values(
        LayoutCase{
            "NegativeCountsAreEmpty", {-1, 1, -5, -2, 0, 0, 7, 8}, "", 0, 1, 0, 0, 0, 0, 7.0f, 0},
        LayoutCase{"InertCountsKeepOnlyALength",
                   {0, 1, 1, 3, 2000000000, 1, 5, 6, 9, 9, 4, 4},
                   "",
                   0,
                   1,
                   1,
                   3,
                   2000000000,
                   1,
                   5.0f,
                   9.0f},
        LayoutCase{"TrailingBytesAreIgnored",
                   {1, 0, 1, 0, 0, 0, 1, 2, 1, 1, 30, 40, 5, 5},
                   std::string("\x01\x02\x03", 3),
                   1,
                   0,
                   1,
                   0,
                   0,
                   0,
                   0,
                   30.0f},
        // 1.5 GB after a 48-byte level took 14.5 s and 2 GB to load while the whole file was read.
        LayoutCase{"HugeSparseTailIsNeverRead",
                   {1, 1, 0, 0, 0, 0, 100, 100, 1, 1, 200, 200},
                   "tail",
                   1,
                   1,
                   0,
                   0,
                   0,
                   0,
                   200.0f,
                   0,
                   kHugeTail},
        LayoutCase{
            "TwoOfEach",
            {2, 2, 2, 0, 0, 0, 1, 1, 1, 1, 2, 2, 1, 1, 10, 10, 11, 11, 50, 50, 5, 5, 60, 60, 5, 5},
            "",
            2,
            2,
            2,
            0,
            0,
            0,
            11.0f,
            60.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// A start record is x, y, factor x, factor y. A negative factor is kept as it stands, and the
// start's line begins and ends at the start position.
TEST_F(LevelFile, StartRecordWithMirroredFactor) {
  WriteLevel(1, {1, 0, 0, 0, 0, 0, 50, 60, -1, 2});
  ASSERT_EQ(game::LoadLevel(state, context, 1), game::kLevelLoaded);
  const auto& start = *state.Starts[0];
  EXPECT_EQ(start.Position->X, 50.0f);
  EXPECT_EQ(start.Position->Y, 60.0f);
  EXPECT_EQ(start.MSFactor->X, -1.0f);
  EXPECT_EQ(start.MSFactor->Y, 2.0f);
  EXPECT_EQ(state.Lines[0]->Position->X, 50.0f);
  EXPECT_EQ(state.Lines[0]->EndPosition->Y, 60.0f);
  EXPECT_EQ(input.MoveMouseCalls(), (std::vector<std::pair<int, int>>{{50, 60}}));
}

// Three starts, yet only one pointer move and one discard. The third line still comes from the
// third record, at x 5.
TEST_F(LevelFile, OnlyTheFirstStartPlacesThePointer) {
  WriteLevel(1, {3, 0, 0, 0, 0, 0, 1, 2, 1, 1, 3, 4, 1, 1, 5, 6, 1, 1});
  ASSERT_EQ(game::LoadLevel(state, context, 1), game::kLevelLoaded);
  EXPECT_EQ(input.MoveMouseCalls().size(), 1u);
  EXPECT_EQ(input.DiscardCount(), 1);
  EXPECT_EQ(state.Lines[2]->Position->X, 5.0f);
}

// Weak pointers expire only when nothing else holds the objects, so these checks show that loading
// level 2 drops every object of level 1.
TEST_F(LevelFile, LoadingReleasesThePreviousLevel) {
  WriteLevel(1, {1, 1, 1, 0, 0, 0, 10, 10, 1, 1, 20, 20, 50, 50, 5, 5});
  WriteLevel(2, {1, 0, 0, 0, 0, 0, 10, 10, 1, 1});
  ASSERT_EQ(game::LoadLevel(state, context, 1), game::kLevelLoaded);
  // A done line is added by hand, so the clearing of DoneLines on the next load can be seen.
  state.DoneLines->push_back(game::CreateLine(game::Vec(1, 1), game::Vec(2, 2)));
  const std::weak_ptr<game::TLine> line = state.Lines[0];
  const std::weak_ptr<game::TVector> line_end = state.Lines[0]->EndPosition;
  const std::weak_ptr<game::TLine> done = state.DoneLines->front();
  const std::weak_ptr<game::TStart> start = state.Starts[0];
  const std::weak_ptr<game::TVector> factor = state.Starts[0]->MSFactor;
  const std::weak_ptr<game::TEnd> end = state.Ends[0];
  const std::weak_ptr<game::TObstacle> obstacle = state.Obstacles[0];

  ASSERT_EQ(game::LoadLevel(state, context, 2), game::kLevelLoaded);
  EXPECT_TRUE(line.expired());
  EXPECT_TRUE(line_end.expired());
  EXPECT_TRUE(done.expired());
  EXPECT_TRUE(start.expired());
  EXPECT_TRUE(factor.expired());
  EXPECT_TRUE(end.expired());
  EXPECT_TRUE(obstacle.expired());
  EXPECT_TRUE(state.DoneLines->empty());
}

// A missing level returns kLevelMissing without touching the loaded records. Level 1 is stored and
// set in the state, and Finished is raised.
TEST_F(LevelFile, MissingFileFinishesTheGameAndStoresLevelOne) {
  WriteLevel(1, {1, 1, 0, 0, 0, 0, 10, 10, 1, 1, 20, 20});
  ASSERT_EQ(game::LoadLevel(state, context, 1), game::kLevelLoaded);
  const auto lines = state.Lines;
  state.Level = 2;

  EXPECT_EQ(game::LoadLevel(state, context, 2), game::kLevelMissing);
  EXPECT_EQ(state.Level, 1);
  EXPECT_EQ(state.Finished, 1);
  EXPECT_EQ(StoredProgress(), 1);
  EXPECT_EQ(state.Lines, lines);
  EXPECT_EQ(state.Ends.size(), 1u);
}

// 2 GB of obstacles that the counts announce and the file holds (as holes): refused from the
// counts before a record is read, shown as the end of the game, and the level reached kept.
TEST_F(LevelFile, OneOverTheLimitsEndsTheGameAndKeepsTheLevelReached) {
  // The file holds 24 + 16 * 134217726 = 2147483640 bytes, so every announced obstacle is present
  // and the refusal cannot come from a short file.
  constexpr std::int32_t kObstacles = 134'217'726;
  WriteLevel(1, {1, 1, 0, 0, 0, 0, 10, 10, 1, 1, 20, 20});
  WriteLevel(2, {0, 0, kObstacles, 0, 0, 0});
  // The resize adds the obstacle bytes as zeros after the header.
  fs::resize_file(LevelFilePath(2), 24 + 16 * std::uintmax_t{kObstacles});
  ASSERT_EQ(game::LoadLevel(state, context, 1), game::kLevelLoaded);
  state.Level = 2;
  // Level 2 is stored as reached, so the test can check that the refusal does not overwrite it.
  WriteProgress(LittleEndian({2}));
  ASSERT_NO_FATAL_FAILURE(ExpectLoadInLittleMemory(2, game::kLevelRefused));

  ::testing::internal::CaptureStderr();
  // A refusal is its own result, kLevelRefused, and not the broken-level result.
  EXPECT_EQ(game::LoadLevel(state, context, 2), game::kLevelRefused);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(std::filesystem::path("res/lvl/2.lvl").make_preferred().string() +
                     " is too large to play: its counts announce 134217726 records"),
            std::string::npos)
      << err;
  // Exactly one line of message for the refusal.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(state.Finished, 1) << "the closing word, as for a missing level";
  // A refused level does not set the broken-level flag.
  EXPECT_EQ(context.BrokenLevel, 0);
  EXPECT_EQ(state.Level, 2);
  EXPECT_EQ(StoredProgress(), 2) << "level 1 is not stored over the level reached";
  // Saving after the refusal still stores 2, the level in the state.
  game::SaveProgress(state, context);  // as the end of the run does
  EXPECT_EQ(StoredProgress(), 2);
}

// A file's exact bytes and the need-and-have part of its message. A sparse tail extends the file
// after the bytes.
struct BrokenCase {
  const char* name;
  std::string bytes;
  std::string need_have;  // as the message words it
  std::int64_t sparse_tail = 0;
};

// Parameterised like LevelLayout, but over files that are too short for their counts.
class BrokenLevel : public GameDir, public ::testing::WithParamInterface<BrokenCase> {};

// Level 1 is loaded with a lasers count of 2, and its state is marked by hand. A failed load of
// level 2 must leave all of it, the pointer and the stored progress as they were.
TEST_P(BrokenLevel, LeavesEveryGlobalAsItWas) {
  WriteLevel(1, {1, 1, 1, 2, 0, 0, 10, 10, 1, 1, 20, 20, 50, 50, 5, 5});
  state.Level = 1;
  ASSERT_EQ(game::LoadLevel(state, context, 1), game::kLevelLoaded);
  // These values differ from what a fresh load sets, so any reset by the broken load would show.
  state.EndsReached = 1;
  state.Ends[0]->fin = 1;
  const auto starts = state.Starts;
  const auto lines = state.Lines;
  const auto ends = state.Ends;
  const auto obstacles = state.Obstacles;
  const auto done = state.DoneLines;
  state.Level = 2;
  WriteProgress(LittleEndian({2}));
  game_test::WriteBytes(LevelFilePath(2), GetParam().bytes);
  if (GetParam().sparse_tail > 0) {
    fs::resize_file(LevelFilePath(2), GetParam().bytes.size() + GetParam().sparse_tail);
  }
  // Input calls before the load, to compare with after it.
  const std::size_t calls = input.Calls().size();
  ASSERT_NO_FATAL_FAILURE(ExpectLoadInLittleMemory(2, game::kLevelBroken));

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(game::LoadLevel(state, context, 2), game::kLevelBroken);
  const std::string err = ::testing::internal::GetCapturedStderr();

  // The message names the file with the system's own separators.
  EXPECT_NE(err.find(std::filesystem::path("res/lvl/2.lvl").make_preferred().string()),
            std::string::npos)
      << err;
  EXPECT_NE(err.find(GetParam().need_have), std::string::npos) << err;
  EXPECT_EQ(context.BrokenLevel, 1);
  EXPECT_EQ(state.Level, 2);
  EXPECT_EQ(state.Finished, 0);
  EXPECT_EQ(state.EndsReached, 1);
  EXPECT_EQ(state.Starts, starts);
  EXPECT_EQ(state.Lines, lines);
  EXPECT_EQ(state.Ends, ends);
  EXPECT_EQ(state.Obstacles, obstacles);
  EXPECT_EQ(state.DoneLines, done);
  EXPECT_EQ(state.Lasers.Length, 2);
  EXPECT_EQ(input.Calls().size(), calls) << "the pointer is left alone";
  EXPECT_EQ(StoredProgress(), 2) << "the level reached stays stored";
}

// Need is 24 header bytes plus 16 per start, 8 per end and 16 per obstacle. OneStartOfTwo gives 24
// + 2*16 = 56 against 40, and LastObstacleCut gives 24 + 8 + 16 = 48 against 45. HugeCounts gives
// 24 + 40*(2^31-1) = 85899345904, and the sparse case gives 24 + 16*(2^31-1) = 34359738376.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenLevel,
    ::testing::Values(
        BrokenCase{"Empty", "", "need 24 bytes, the file has 0"},
        BrokenCase{"ShortHeader", LittleEndian({1, 1, 0}), "need 24 bytes, the file has 12"},
        BrokenCase{"OneStartOfTwo", LittleEndian({2, 0, 0, 0, 0, 0, 1, 1, 1, 1}),
                   "need 56 bytes, the file has 40"},
        BrokenCase{"LastObstacleCut",
                   LittleEndian({0, 1, 1, 0, 0, 0, 5, 5, 1, 1, 1}) + std::string("\0", 1),
                   "need 48 bytes, the file has 45"},
        // 16 * (2^31 - 1) bytes of starts: caught before anything is sized by the count.
        BrokenCase{"HugeCounts",
                   LittleEndian({std::numeric_limits<std::int32_t>::max(),
                                 std::numeric_limits<std::int32_t>::max(),
                                 std::numeric_limits<std::int32_t>::max(), 0, 0, 0}),
                   "need 85899345904 bytes, the file has 24"},
        // Far less than the counts need, and still too much to read for the message.
        BrokenCase{"HugeCountsOverAHugeSparseFile",
                   LittleEndian({std::numeric_limits<std::int32_t>::max(), 0, 0, 0, 0, 0}),
                   "need 34359738376 bytes, the file has " + std::to_string(24 + kHugeTail),
                   kHugeTail}),
    [](const auto& info) { return std::string(info.param.name); });

using Progress = GameDir;

// With no progress file, loading gives level 1 and creates no file.
TEST_F(Progress, MissingMeansLevelOneAndWritesNothing) {
  game::LoadProgress(state, context);
  EXPECT_EQ(state.Level, 1);
  EXPECT_FALSE(fs::exists("progress"));
}

// The progress file's bytes, the level a load should give, and whether a warning is expected.
struct ProgressCase {
  const char* name;
  std::string bytes;
  std::int32_t level;
  bool warns;
};

class ProgressFile : public GameDir, public ::testing::WithParamInterface<ProgressCase> {};

// Each warning names the file and the fallback to level 1. Any other case must print nothing.
TEST_P(ProgressFile, Loads) {
  WriteProgress(GetParam().bytes);
  ::testing::internal::CaptureStderr();
  game::LoadProgress(state, context);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(state.Level, GetParam().level);
  if (GetParam().warns) {
    EXPECT_NE(err.find("progress"), std::string::npos) << err;
    EXPECT_NE(err.find("level 1"), std::string::npos) << err;
  } else {
    EXPECT_EQ(err, "");
  }
}

// Four or more bytes read as one little-endian int32, with zero and negative values kept as they
// are. Fewer than four bytes give level 1 with a warning.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressFile,
    ::testing::Values(ProgressCase{"Seven", LittleEndian({7}), 7, false},
                      ProgressCase{"Zero", LittleEndian({0}), 0, false},
                      ProgressCase{"MinusSeven", LittleEndian({-7}), -7, false},
                      ProgressCase{"LongerFileReadsTheFirstValue", LittleEndian({5, 9}) + "xy", 5,
                                   false},
                      ProgressCase{"Empty", "", 1, true},
                      ProgressCase{"ThreeBytes", std::string("\x05\x00\x00", 3), 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Each save replaces the whole file, even the longer old one, with four bytes. The round trip
// covers both int32 extremes.
TEST_F(Progress, SaveWritesExactlyFourBytesAndRoundTrips) {
  WriteProgress("a much longer old file");
  for (std::int32_t level : {1, 0, -7, std::numeric_limits<std::int32_t>::min(),
                             std::numeric_limits<std::int32_t>::max()}) {
    state.Level = level;
    game::SaveProgress(state, context);
    EXPECT_EQ(fs::file_size("progress"), 4u);
    // The state's level is changed before loading back, so the check shows the value came from the
    // file.
    state.Level = 12345;
    game::LoadProgress(state, context);
    EXPECT_EQ(state.Level, level);
  }
  // Only the progress file and res remain, so saving leaves no other file behind.
  EXPECT_EQ(DirEntries("."), (std::vector<std::string>{"progress", "res"})) << "no leftovers";
}

// When the save fails, the level stays in the state and the directory in the file's place stays
// intact.
TEST_F(Progress, UnwritableFileWarnsWithTheReasonAndCarriesOn) {
  // A directory in the file's place cannot be replaced by a file, root or not.
  fs::create_directories("progress/keep");
  state.Level = 4;
  ::testing::internal::CaptureStderr();
  game::SaveProgress(state, context);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("progress"), std::string::npos) << err;
  EXPECT_NE(err.find("directory"), std::string::npos) << "the system's reason: " << err;
  EXPECT_EQ(state.Level, 4);
  EXPECT_TRUE(fs::is_directory("progress/keep"));
  EXPECT_EQ(DirEntries("."), (std::vector<std::string>{"progress", "res"})) << "no leftovers";
}

// A level number and the start x that marks its file.
struct NumberCase {
  std::int32_t level;
  float start_x;
};

class LevelNumber : public GameDir, public ::testing::WithParamInterface<NumberCase> {};

// The level number loaded from the progress file chooses which level file opens. Each case's own
// start x shows the right file was read.
TEST_P(LevelNumber, StoredNumberNamesTheFirstLevelFile) {
  const auto [level, x] = GetParam();
  // The x values are whole numbers, so the cast to int32 loses nothing.
  WriteLevel(level, {1, 0, 0, 0, 0, 0, static_cast<std::int32_t>(x), 1, 1, 1});
  WriteProgress(LittleEndian({level}));
  game::LoadProgress(state, context);
  ASSERT_EQ(game::LoadLevel(state, context, state.Level), game::kLevelLoaded);
  EXPECT_EQ(state.Starts[0]->Position->X, x);
}

INSTANTIATE_TEST_SUITE_P(Cases, LevelNumber,
                         ::testing::Values(NumberCase{0, 30.0f}, NumberCase{-7, 70.0f},
                                           NumberCase{12, 120.0f}));

}  // namespace
