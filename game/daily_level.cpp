// The daily level: the generator's level for the date's seed, under options fixed for all dates.

#include "game/daily_level.h"

#include "game/generator/generator.h"
#include "game/level/level.h"

namespace game {

std::optional<DailyLevel> MakeDailyLevel(const DailyDate& date, std::string* problem,
                                         const std::atomic<bool>* stop) {
  generator::Request request;
  request.Stop = stop;
  request.Seed = DailySeed(date.Text());
  request.Lines = 2;
  request.MinPar = 4;
  request.MaxPar = 7;
  const generator::Generated made = generator::Generate(request);
  if (!made.Ok) {
    *problem = made.Why;
    return std::nullopt;
  }
  return DailyLevel{level::EncodeLevel(made.Level), made.Par, made.FairPar};
}

}  // namespace game
