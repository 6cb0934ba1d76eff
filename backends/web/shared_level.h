#pragma once

// A level shared as a link to the page, ".../#level=CODE", or the daily level, "#daily" (today's,
// in UTC) or "#daily=YYYY-MM-DD": played alone, then the closing word, with the page's stored
// progress neither read nor written. A link is input from anyone.

#include <memory>
#include <string>

namespace game {
class Storage;
struct DailyDate;
}  // namespace game

namespace web {

enum class SharedLink { kNone, kLevel, kDaily, kBad };

// Reads the page's address. kLevel gives the storage that plays the level alone, kDaily the date
// whose level is asked for; kBad says in *problem why the link holds no level.
SharedLink ReadSharedLink(std::unique_ptr<game::Storage>* storage, game::DailyDate* daily,
                          std::string* problem);

}  // namespace web
