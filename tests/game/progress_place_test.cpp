// Where the progress file is kept: beside the executable whenever it can be made or written
// there, else in the user's data folder, said once; a read-only file beside the executable is a
// player's pin and is refused. Real folders, with the saves run as an unprivileged user where
// the folder's or the file's mode decides.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "game/files.h"
#include "game_fixture.h"
#include "tests/backends/posix/in_child.h"

namespace {

namespace fs = std::filesystem;
using game_test::LittleEndian;
using game_test::ReadBytes;
using game_test::WriteBytes;

constexpr std::int32_t kNew = 9;

std::optional<std::int32_t> NumberIn(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  const std::string b = ReadBytes(path);
  if (b.size() != 4) return std::nullopt;
  std::uint32_t u = 0;
  for (int i = 3; i >= 0; --i) u = u << 8 | static_cast<unsigned char>(b[i]);
  return static_cast<std::int32_t>(u);
}

enum class Holder { kBeside, kDataFolder, kNeither };

struct PlaceCase {
  const char* name;
  // Progress already there: beside the executable (with its mode), and in the data folder.
  std::optional<std::int32_t> beside;
  mode_t beside_mode;
  std::optional<std::int32_t> kept;
  // The executable's folder, and the folder that holds the user's data folder.
  mode_t game_mode, data_home_mode;
  std::int32_t loaded;
  // Where the number saved twice is afterwards (the other place keeps what it had).
  Holder holder;
  // What is said, once: %g is the executable's folder, %d the game's data folder.
  const char* said;
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
  *os << c.name;
}

std::string Expand(std::string text, const fs::path& game, const fs::path& data) {
  for (const auto& [mark, path] : {std::pair{"%g", game}, std::pair{"%d", data}}) {
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;) {
      text.replace(at, 2, path.string());
    }
  }
  return text;
}

class ProgressPlace : public game_test::GameDir, public testing::WithParamInterface<PlaceCase> {};

TEST_P(ProgressPlace, BesideTheExecutableWheneverItCanBe) {
  const PlaceCase& c = GetParam();
  const fs::path game = dir_ / "game";
  const fs::path data_home = dir_ / "home";
  const fs::path data = data_home / "skerrilan";
  fs::create_directories(game);
  fs::create_directories(data_home);
  if (c.beside) WriteBytes(game / "progress", LittleEndian({*c.beside}));
  if (c.kept) {
    fs::create_directories(data);
    WriteBytes(data / "progress", LittleEndian({*c.kept}));
  }
  if (geteuid() == 0) test_child::GiveAwayTree(dir_);
  if (c.beside) {
    ASSERT_EQ(chmod((game / "progress").c_str(), c.beside_mode), 0);
  }
  ASSERT_EQ(chmod(game.c_str(), c.game_mode), 0);
  ASSERT_EQ(chmod(data_home.c_str(), c.data_home_mode), 0);

  const test_child::ChildResult r = test_child::InChild(true, [&] {
    game::FileStorage storage(game.string(), data.string());
    const std::int32_t loaded = storage.LoadProgress();
    storage.SaveProgress(kNew - 1);
    storage.SaveProgress(kNew);
    _exit(loaded == c.loaded ? 0 : 1);
  });
  chmod(game.c_str(), 0700);
  chmod(data_home.c_str(), 0700);

  ASSERT_TRUE(test_child::EndedWell(r)) << test_child::Describe(r.status) << "\n" << r.err;
  EXPECT_EQ(r.err, Expand(c.said, game, data));
  EXPECT_EQ(NumberIn(game / "progress"), c.holder == Holder::kBeside ? kNew : c.beside);
  EXPECT_EQ(NumberIn(data / "progress"), c.holder == Holder::kDataFolder ? kNew : c.kept);
  if (c.holder == Holder::kDataFolder && !c.kept) {
    EXPECT_EQ(fs::status(data).permissions(), fs::perms::owner_all) << "made for its owner only";
  }
  if (c.holder != Holder::kDataFolder && !c.kept) {
    EXPECT_FALSE(fs::exists(data)) << "the data folder is made only when it is needed";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressPlace,
    testing::Values(
        PlaceCase{"WritableFolder", std::nullopt, 0, std::nullopt, 0755, 0755, 1, Holder::kBeside,
                  ""},
        PlaceCase{"ReadOnlyFolderKeepsItInTheDataFolder", std::nullopt, 0, std::nullopt, 0555, 0755,
                  1, Holder::kDataFolder,
                  "skerrilan: the folder %g cannot hold the progress file (Permission denied); "
                  "keeping it in %d/progress\n"},
        PlaceCase{"ReadOnlyFolderReadsTheDataFolder", std::nullopt, 0, 4, 0555, 0755, 4,
                  Holder::kDataFolder,
                  "skerrilan: the folder %g cannot hold the progress file (Permission denied); "
                  "keeping it in %d/progress\n"},
        // What was kept in the data folder while the folder was read-only is taken back.
        PlaceCase{"WritableAgainReadsTheDataFolderAndSavesBeside", std::nullopt, 0, 4, 0755, 0755,
                  4, Holder::kBeside, ""},
        PlaceCase{"FileBesideIsReadFirst", 3, 0644, 4, 0755, 0755, 3, Holder::kBeside, ""},
        PlaceCase{"WritableFileInAReadOnlyFolderIsWrittenThere", 3, 0644, std::nullopt, 0555, 0755,
                  3, Holder::kBeside, ""},
        PlaceCase{"ReadOnlyFileIsAPin", 3, 0444, std::nullopt, 0755, 0755, 3, Holder::kNeither,
                  "skerrilan: cannot write progress file %g/progress: Permission denied; level "
                  "8 is not stored\n"},
        PlaceCase{"ReadOnlyFileInAReadOnlyFolderIsAPinToo", 3, 0444, std::nullopt, 0555, 0755, 3,
                  Holder::kNeither,
                  "skerrilan: cannot write progress file %g/progress: Permission denied; level "
                  "8 is not stored\n"},
        PlaceCase{"NeitherFolderCanHoldIt", std::nullopt, 0, std::nullopt, 0555, 0555, 1,
                  Holder::kNeither,
                  "skerrilan: cannot write progress file %g/progress: Permission denied, nor "
                  "make the folder %d: Permission denied; level 8 is not stored\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
