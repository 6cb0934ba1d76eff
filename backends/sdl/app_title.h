#pragma once

// The application title that the SDL window takes as its caption.

#include <string>

namespace platform {

// The application title, held here so the window can take it as its caption when it opens. Set it
// before opening the window; a window already open keeps its caption.
void SetAppTitle(std::string title);
const std::string& AppTitle();

}  // namespace platform
