// A "#level=CODE" or "#daily" link to the page: its level played alone through a storage of its
// own.

#include "backends/web/shared_level.h"

#include <emscripten/emscripten.h>

#include <string_view>

#include "app/daily_play.h"
#include "game/daily.h"
#include "game/level/level_code.h"
#include "game/storage.h"

namespace web {

namespace {

// The page's address as the page gave it: a worker's own location is its script's.
EM_JS(int, web_page_hash_size, (), { return lengthBytesUTF8(Module.skerrilanHash); });
EM_JS(void, web_page_hash_copy, (char* out, int size),
      { stringToUTF8(Module.skerrilanHash, out, size); });

constexpr std::string_view kLevelKey = "#level=";
constexpr std::string_view kDailyKey = "#daily";

}  // namespace

SharedLink ReadSharedLink(std::unique_ptr<game::Storage>* storage, game::DailyDate* daily,
                          std::string* problem) {
  std::string hash(static_cast<std::size_t>(web_page_hash_size()) + 1, '\0');
  web_page_hash_copy(hash.data(), static_cast<int>(hash.size()));
  hash.pop_back();
  if (hash == kDailyKey) {
    *daily = app::TodayUtc();
    return SharedLink::kDaily;
  }
  if (hash.starts_with(std::string(kDailyKey) + "=")) {
    const auto date =
        game::ParseDailyDate(std::string_view(hash).substr(kDailyKey.size() + 1), problem);
    if (!date) return SharedLink::kBad;
    *daily = *date;
    return SharedLink::kDaily;
  }
  if (!hash.starts_with(kLevelKey)) return SharedLink::kNone;
  const auto bytes = game::level::DecodeLevelCode(hash.substr(kLevelKey.size()), problem);
  if (!bytes) return SharedLink::kBad;
  *storage = std::make_unique<game::SingleLevelStorage>(*bytes, "the shared level");
  return SharedLink::kLevel;
}

}  // namespace web
