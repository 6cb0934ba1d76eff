#pragma once

// A level shared as a link to the page, ".../#level=CODE": played alone, then the closing word,
// with the page's stored progress neither read nor written. A link is input from anyone.

#include <memory>
#include <string>

namespace game {
class Storage;
}

namespace web {

enum class SharedLink { kNone, kLevel, kBad };

// Reads the page's address. kLevel gives the storage that plays the level alone; kBad says in
// *problem why the code is no level.
SharedLink ReadSharedLink(std::unique_ptr<game::Storage>* storage, std::string* problem);

}  // namespace web
