// The application title that the SDL window takes as its caption.

#include "backends/sdl/app_title.h"

#include <utility>

namespace platform {

namespace {
std::string& Title() {
  static std::string title;
  return title;
}
}  // namespace

void SetAppTitle(std::string title) {
  Title() = std::move(title);
}
const std::string& AppTitle() {
  return Title();
}

}  // namespace platform
