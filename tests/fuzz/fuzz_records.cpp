// Any bytes as the records file: they read back exactly as written or are refused with a reason,
// and a save through the storage keeps what the file held together with the run's own records,
// or, where the file is damaged, leaves it byte for byte as it was.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "game/file_storage.h"
#include "game/files.h"
#include "game/records.h"
#include "scratch_dir.h"

namespace {

// A best never worse than either of the two it came from, and none only where both are none.
bool JoinedWell(std::int32_t joined, std::int32_t a, std::int32_t b) {
  for (const std::int32_t from : {a, b}) {
    if (from == game::Records::kNone) continue;
    if (joined == game::Records::kNone || joined > from) return false;
  }
  return joined != game::Records::kNone || (a == game::Records::kNone && b == game::Records::kNone);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::EnterScratchDir(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  fuzz::WriteFile(game::kRecordsPath, data, size);
  game::FileStorage files;
  const std::optional<std::string> bytes = files.LoadRecords();
  if (!bytes || *bytes != input) __builtin_trap();
  std::string problem;
  const std::optional<game::Records> read = game::DecodeRecords(*bytes, &problem);
  if (!read && problem.empty()) __builtin_trap();
  if (read && game::EncodeRecords(*read) != input) __builtin_trap();

  game::Records ours;
  ours.Reached(3);
  ours.Left(1, 0, false);
  ours.Left(2, 4, false);
  ours.Left(5, 2, true);
  std::string kept_problem;
  const std::optional<game::Records> kept = game::KeepRecords(files, ours, &kept_problem);
  if (!read) {
    if (kept || kept_problem.empty() || fuzz::ReadFile(game::kRecordsPath) != input)
      __builtin_trap();
    return 0;
  }
  if (!kept) __builtin_trap();
  if (kept->Highest != std::max(read->Highest, ours.Highest)) __builtin_trap();
  if (kept->Levels.size() != std::max(read->Levels.size(), ours.Levels.size())) __builtin_trap();
  for (std::int32_t n = 1; n <= static_cast<std::int32_t>(kept->Levels.size()); ++n) {
    const game::Records::Best k = kept->For(n), r = read->For(n), o = ours.For(n);
    if (!JoinedWell(k.Plain, r.Plain, o.Plain) || !JoinedWell(k.Hinted, r.Hinted, o.Hinted)) {
      __builtin_trap();
    }
  }
  // What is on the disk now is what the save gave back, and a second save changes nothing.
  const std::string written = fuzz::ReadFile(game::kRecordsPath);
  if (written != game::EncodeRecords(*kept)) __builtin_trap();
  if (game::KeepRecords(files, ours, &kept_problem) != kept) __builtin_trap();
  return 0;
}
