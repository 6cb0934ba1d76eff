// skerrilan-daily: the daily level of a date as the game makes it, and a run over many dates that
// reports their pars and what making them cost.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/daily.h"
#include "game/daily_level.h"
#include "platform/file_stream.h"
#include "platform/little_endian.h"

namespace {

// The exit statuses the help text promises.
constexpr int kOk = 0, kNoLevel = 1, kUsage = 2;

constexpr const char* kHelp = R"(usage: skerrilan-daily DATE [-o OUT.lvl]
       skerrilan-daily --dates FROM COUNT

DATE is written YYYY-MM-DD. The first form makes that date's daily level, prints its seed, par
and fair par, and writes the level file to OUT.lvl when asked. The second makes the levels of
COUNT dates (1 to 3660) from FROM on and prints one line per date (date, seed, par, fair par,
milliseconds), then the range of the pars and the total and longest time.

Exit status: 0 success, 1 a date without a level, 2 usage error.
)";

int Usage(const std::string& message) {
  std::fprintf(stderr, "skerrilan-daily: %s\nTry 'skerrilan-daily --help'.\n", message.c_str());
  return kUsage;
}

// The parse problem is printed here, but Usage's status is dropped; callers see the empty result
// and return kUsage themselves.
std::optional<game::DailyDate> DateArg(std::string_view text) {
  std::string problem;
  auto date = game::ParseDailyDate(text, &problem);
  if (!date) Usage(problem);
  return date;
}

int One(const game::DailyDate& date, const char* out) {
  std::string problem;
  const auto level = game::MakeDailyLevel(date, &problem);
  if (!level) {
    std::fprintf(stderr, "skerrilan-daily: no level for %s: %s\n", date.Text().c_str(),
                 problem.c_str());
    return kNoLevel;
  }
  std::printf("%s: seed %llu, par %d, fair par %d\n", date.Text().c_str(),
              static_cast<unsigned long long>(game::DailySeed(date.Text())), int(level->Par),
              int(level->FairPar));
  if (!out) return kOk;
  platform::WriteStream stream(out);
  // Bytes are read four at a time as little-endian ints and handed to WriteInt; i + 4 <= size
  // keeps each read inside Bytes.
  for (std::size_t i = 0; i + 4 <= level->Bytes.size(); i += 4) {
    stream.WriteInt(platform::GetLittleEndian(level->Bytes.data() + i));
  }
  std::string reason;
  // Errors from writing show up at Close, and they are reported with the same status as a date
  // without a level.
  if (!stream.Close(&reason)) {
    std::fprintf(stderr, "skerrilan-daily: cannot write %s: %s\n", out, reason.c_str());
    return kNoLevel;
  }
  return kOk;
}

int Dates(const game::DailyDate& from, int count) {
  using Clock = std::chrono::steady_clock;
  // least_par starts high so that the first par replaces it; if no date has a level, the summary
  // prints 1073741824 to 0.
  int least_par = 1 << 30, most_par = 0, missing = 0;
  double total_ms = 0, longest_ms = 0;
  std::string longest;
  // Dates are counted as day numbers, so FROM plus i crosses month and year ends through
  // DateOfDay.
  const std::int64_t first = game::DayOfDate(from);
  for (int i = 0; i < count; ++i) {
    const game::DailyDate date = game::DateOfDay(first + i);
    // steady_clock is monotonic, so a clock change during a long run cannot give a negative time.
    const auto started = Clock::now();
    std::string problem;
    const auto level = game::MakeDailyLevel(date, &problem);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    total_ms += ms;
    // The time spent on a date with no level still counts. Only a strictly longer time replaces
    // the record, so on a tie the earlier date is kept.
    if (ms > longest_ms) longest_ms = ms, longest = date.Text();
    if (!level) {
      ++missing;
      std::printf("%s: no level: %s (%.0f ms)\n", date.Text().c_str(), problem.c_str(), ms);
      continue;
    }
    least_par = std::min<int>(least_par, level->Par);
    most_par = std::max<int>(most_par, level->Par);
    std::printf("%s %llu par %d fair %d %.0f ms\n", date.Text().c_str(),
                static_cast<unsigned long long>(game::DailySeed(date.Text())), int(level->Par),
                int(level->FairPar), ms);
  }
  // main only passes a count from 1 to 3660, so the average never divides by zero.
  std::printf(
      "%d dates from %s: %d without a level; par %d to %d; %.1f s in all, %.0f ms on "
      "average, longest %.0f ms (%s)\n",
      count, from.Text().c_str(), missing, least_par, most_par, total_ms / 1000, total_ms / count,
      longest_ms, longest.c_str());
  return missing == 0 ? kOk : kNoLevel;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kHelp, stdout);
    return kOk;
  }
  if (args.size() == 3 && args[0] == "--dates") {
    const auto from = DateArg(args[1]);
    if (!from) return kUsage;
    int count = 0;
    // The count is checked before each multiply, so a long digit string stops early instead of
    // overflowing: "99999" is refused at its fifth digit, with count at 9999. An empty COUNT
    // leaves 0, which the range check below refuses.
    for (const char c : args[2]) {
      if (c < '0' || c > '9' || count > 3660) return Usage("--dates takes a count from 1 to 3660");
      count = count * 10 + (c - '0');
    }
    if (count < 1 || count > 3660) return Usage("--dates takes a count from 1 to 3660");
    return Dates(*from, count);
  }
  if (args.size() == 1 || (args.size() == 3 && args[1] == "-o")) {
    const auto date = DateArg(args[0]);
    if (!date) return kUsage;
    // argv[3] is the same text as args[2], but it is already a NUL-terminated char* for
    // WriteStream.
    return One(*date, args.size() == 3 ? argv[3] : nullptr);
  }
  return Usage(args.empty() ? "no date given" : "takes DATE [-o OUT.lvl] or --dates FROM COUNT");
}
