#pragma once

// UTF-8 and UTF-16 for the Windows calls, and their error texts.

#include <string>
#include <string_view>

namespace platform {

// The game keeps paths in UTF-8; Windows takes them in UTF-16.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);
// The system's words for an error code (GetLastError), in UTF-8; the common ones in the words the
// POSIX build uses, so messages read the same on every desktop.
std::string ErrorText(unsigned long code);

}  // namespace platform
