// Any bytes as the daily bests file: they read back exactly as written or are refused with a
// reason; the daily level's storage on them gives its date's best, and a finish saved through it
// keeps every other date's best, or, where the file is damaged, leaves it byte for byte as it was.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "game/daily.h"
#include "game/file_storage.h"
#include "game/files.h"
#include "game/records.h"
#include "scratch_dir.h"

namespace {

constexpr game::DailyDate kDate{2026, 12, 17};

// `now` is at least as good as `was` in both counts.
bool NoWorse(const game::Records::Best& now, const game::Records::Best& was) {
  for (const auto& [n, w] : {std::pair{now.Plain, was.Plain}, std::pair{now.Hinted, was.Hinted}}) {
    if (w != game::Records::kNone && (n == game::Records::kNone || n > w)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::EnterScratchDir(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  fuzz::WriteFile(game::kDailyPath, data, size);
  game::FileStorage files;
  const std::optional<std::string> bytes = files.LoadDailyBests();
  if (!bytes || *bytes != input) __builtin_trap();
  std::string problem;
  const std::optional<game::DailyBests> read = game::DecodeDailyBests(*bytes, &problem);
  if (!read && problem.empty()) __builtin_trap();
  if (read && game::EncodeDailyBests(*read) != input) __builtin_trap();

  game::DailyStorage daily("", kDate, {}, files);
  const std::optional<std::string> shown = daily.LoadRecords();
  if (!shown) __builtin_trap();
  std::optional<game::Records> records = game::DecodeRecords(*shown, nullptr);
  if (!records || records->Highest != 1 || records->Levels.size() != 1) __builtin_trap();
  if (records->For(1) != (read ? read->For(kDate.Number()) : game::Records::Best{})) {
    __builtin_trap();
  }
  records->Left(1, 7, false);
  std::string kept_problem;
  if (!game::KeepRecords(daily, *records, &kept_problem)) __builtin_trap();

  const std::string written = fuzz::ReadFile(game::kDailyPath);
  if (!read) {
    if (written != input) __builtin_trap();
    return 0;
  }
  const std::optional<game::DailyBests> now = game::DecodeDailyBests(written, &problem);
  if (!now) __builtin_trap();
  // Only the oldest date may give way, and only to make room for the one just played.
  for (const auto& entry : read->Dates) {
    const bool gone = now->For(entry.Date) == game::Records::Best{};
    if (gone && entry.Best != game::Records::Best{} &&
        (read->Dates.size() < game::DailyBests::kMostDates || entry.Date != read->Dates[0].Date)) {
      __builtin_trap();
    }
    if (!gone && !NoWorse(now->For(entry.Date), entry.Best)) __builtin_trap();
  }
  const game::Records::Best today = now->For(kDate.Number());
  if (today != game::Records::Best{} && (today.Plain == game::Records::kNone || today.Plain > 7)) {
    __builtin_trap();
  }
  return 0;
}
