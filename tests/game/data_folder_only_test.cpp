// The build for a system-wide install: the player's files only ever in the user's data folders,
// whatever the game's own folder holds or allows, and nothing written beside the game even where
// it could be (as root). Real folders; the levels still come from the game's folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/file_storage.h"
#include "game_fixture.h"

namespace {

namespace fs = std::filesystem;
using game_test::LittleEndian;
using game_test::ReadBytes;
using game_test::WriteBytes;

struct DataOnlyCase {
  const char* name;
  // How many data folders the game is given, and whether the first has a file in its place.
  int data_dirs;
  bool first_is_a_file;
  // Progress already kept in the data folders, by index.
  std::optional<std::int32_t> kept_first, kept_second;
  std::int32_t loaded;
  // The data folder that holds the saved progress and the records afterwards; -1 for none.
  int holder;
  // What is said, once: %1 and %2 are the data folders.
  const char* said;
};

void PrintTo(const DataOnlyCase& c, std::ostream* os) {
  *os << c.name;
}

class DataFolderOnly : public game_test::GameDir,
                       public testing::WithParamInterface<DataOnlyCase> {};

TEST_P(DataFolderOnly, KeepsNothingBesideTheGame) {
  const DataOnlyCase& c = GetParam();
  const fs::path game = dir_ / "game";
  // A writable folder with a progress file of its own: the folder build would use both.
  fs::create_directories(game / "res" / "lvl");
  WriteBytes(game / "progress", LittleEndian({5}));
  const std::vector<fs::path> data = {dir_ / "home1" / "skerrilan", dir_ / "home2" / "skerrilan"};
  std::vector<std::string> given;
  for (int i = 0; i < c.data_dirs; ++i) given.push_back(data[i].string());
  if (c.first_is_a_file) {
    fs::create_directories(data[0].parent_path());
    WriteBytes(data[0], "not a folder");
  }
  for (const auto& [i, kept] : {std::pair{0, c.kept_first}, std::pair{1, c.kept_second}}) {
    if (!kept) continue;
    fs::create_directories(data[i]);
    WriteBytes(data[i] / "progress", LittleEndian({*kept}));
  }
  const std::set<fs::path> before{fs::directory_iterator(game), fs::directory_iterator()};

  ::testing::internal::CaptureStderr();
  game::FileStorage storage(game.string(), given, game::KeptIn::kDataFolder);
  const std::int32_t loaded = storage.LoadProgress();
  // As the game does: the records when it enters its start level, before any progress is saved,
  // and again after each level.
  storage.SaveRecords(LittleEndian({1, 2}));
  storage.SaveProgress(8);
  storage.SaveProgress(9);
  storage.SaveRecords(LittleEndian({1, 2}));
  std::string said = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(loaded, c.loaded);
  std::string want = c.said;
  for (int i = 0; i < 2; ++i) {
    const std::string mark = "%" + std::to_string(i + 1);
    for (std::size_t at; (at = want.find(mark)) != std::string::npos;) {
      want.replace(at, 2, fs::absolute(data[i]).string());
    }
  }
  EXPECT_EQ(said, want);
  EXPECT_EQ(ReadBytes(game / "progress"), LittleEndian({5})) << "the file beside is left alone";
  EXPECT_EQ((std::set<fs::path>{fs::directory_iterator(game), fs::directory_iterator()}), before)
      << "nothing new beside the game";
  for (int i = 0; i < 2; ++i) {
    const fs::path progress = data[i] / "progress";
    if (i == c.holder) {
      EXPECT_EQ(ReadBytes(progress), LittleEndian({9}));
      EXPECT_EQ(ReadBytes(data[i] / "records"), LittleEndian({1, 2}));
    } else {
      EXPECT_FALSE(fs::exists(data[i] / "records"));
    }
  }
  EXPECT_EQ(storage.LoadRecords().has_value(), c.holder >= 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DataFolderOnly,
    testing::Values(
        DataOnlyCase{"FirstStartMakesTheDataFolderSilently", 2, false, std::nullopt, std::nullopt,
                     1, 0, ""},
        DataOnlyCase{"GoesOnFromTheDataFolder", 2, false, 4, std::nullopt, 4, 0, ""},
        DataOnlyCase{"GoesOnFromTheSecondWhereTheFirstHasNone", 2, false, std::nullopt, 6, 6, 1,
                     ""},
        // The records saved before the progress find no folder either, and say so; after it,
        // they go where the progress went.
        DataOnlyCase{"FirstCannotBeMadeSoTheSecondHoldsIt", 2, true, std::nullopt, std::nullopt, 1,
                     1,
                     "skerrilan: cannot make the folder %1: Not a directory; the records are not "
                     "stored\n"
                     "skerrilan: cannot make the folder %1: Not a directory; keeping it in "
                     "%2/progress\n"},
        DataOnlyCase{"NoDataFolderKeepsNothing", 0, false, std::nullopt, std::nullopt, 1, -1,
                     "skerrilan: no data folder to keep the progress file in (neither "
                     "XDG_DATA_HOME nor HOME names one); level 8 is not stored\n"},
        DataOnlyCase{"NoFolderCanBeMade", 1, true, std::nullopt, std::nullopt, 1, -1,
                     "skerrilan: cannot make the folder %1: Not a directory; the records are not "
                     "stored\n"
                     "skerrilan: cannot make the folder %1: Not a directory; level 8 is not "
                     "stored\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
