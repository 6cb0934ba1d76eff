// UTF-8 and UTF-16 for the Windows calls, and their error texts.

#include "backends/win32/wide.h"

#include <windows.h>

namespace platform {

std::wstring Widen(std::string_view utf8) {
  // Empty input returns at once, so that no size query of zero length is made.
  if (utf8.empty()) return {};
  // Two passes: the first measures how many UTF-16 units the text needs, the second writes them
  // into a string of exactly that size.
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  // The same two passes as Widen: measure the UTF-8 bytes, then convert into a string of that
  // length.
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

std::string ErrorText(unsigned long code) {
  // The mapped codes get the POSIX wording; every other code takes the system's own message.
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "No such file or directory";
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return "Permission denied";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "No space left on device";
    case ERROR_DIRECTORY:
      return "Not a directory";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "The file is in use by another program";
    default:
      break;
  }
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // n counts the characters written, not the terminator; the buffer allocated by FormatMessageW is
  // freed with LocalFree.
  std::wstring words = n && text ? std::wstring(text, n) : std::wstring();
  if (text) LocalFree(text);
  // The system text ends in a full stop and a line break, which are cut so that it fits inside a
  // longer message.
  while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' ||
                            words.back() == L' ' || words.back() == L'.')) {
    words.pop_back();
  }
  // When the system has no words, the number is shown instead: code 1234 gives "system error
  // 1234".
  return words.empty() ? "system error " + std::to_string(code) : Narrow(words);
}

}  // namespace platform
