// Files on Windows: wide paths throughout, so folders named in any script work, and the save
// through a temporary file, FlushFileBuffers and one MoveFileExW (ReplaceFileW takes two renames
// and is not atomic).

#include "platform/file_stream.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cctype>

#include "backends/win32/wide.h"
#include "platform/little_endian.h"

namespace platform {
namespace {

// "CON", "NUL", "COM1" and the like name devices in every folder; the full path shows them.
bool IsDevicePath(const std::wstring& path) {
  wchar_t full[MAX_PATH * 2];
  const DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH * 2, full, nullptr);
  return n >= 4 && n < MAX_PATH * 2 && std::wstring_view(full, 4) == L"\\\\.\\";
}

enum class Kind { kMissing, kFile, kOther, kError };

Kind KindOf(const std::wstring& path, DWORD* attributes) {
  if (IsDevicePath(path)) return Kind::kOther;
  *attributes = GetFileAttributesW(path.c_str());
  if (*attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND ? Kind::kMissing : Kind::kError;
  }
  if (*attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return Kind::kOther;
  return Kind::kFile;
}

bool IsRegularHandle(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info{};
  return GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
         !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool WriteAll(HANDLE h, const std::vector<unsigned char>& bytes) {
  DWORD done = 0;
  return bytes.empty() ||
         (WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
          done == bytes.size());
}

// Our temporaries are the file's name, kTempInfix and six letters or digits, as on POSIX.
constexpr std::wstring_view kTempInfix = L".tmp-";

bool IsTemporaryOf(std::wstring_view name, std::wstring_view base) {
  const std::size_t stem = base.size() + kTempInfix.size();
  if (name.size() != stem + 6 || name.substr(0, base.size()) != base ||
      name.substr(base.size(), kTempInfix.size()) != kTempInfix) {
    return false;
  }
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(stem), name.end(),
                     [](wchar_t c) { return c < 128 && std::isalnum(static_cast<int>(c)); });
}

// A kill between the temporary's creation and the rename leaves it behind; each replace that
// succeeds removes the ones earlier replaces left.
void RemoveStaleTemporaries(const std::wstring& dir, const std::wstring& base) {
  WIN32_FIND_DATAW found;
  const HANDLE find =
      FindFirstFileW((dir + base + std::wstring(kTempInfix) + L"*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (IsTemporaryOf(found.cFileName, base)) DeleteFileW((dir + found.cFileName).c_str());
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

std::wstring TemporaryName(const std::wstring& target, unsigned attempt) {
  static constexpr wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned long long seed = GetTickCount64() ^
                            (static_cast<unsigned long long>(GetCurrentProcessId()) << 20) ^
                            (attempt * 0x9E3779B97F4A7C15ull);
  std::wstring name = target + std::wstring(kTempInfix);
  for (int i = 0; i < 6; ++i) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    name += kLetters[(seed >> 33) % 36];
  }
  return name;
}

// For when no temporary can be made beside the file but the file itself can be written: the
// bytes go over the old ones before the file is cut to their length, so a kill in between leaves
// the new number followed by a tail that is never read.
bool WriteInPlace(const std::wstring& target, const std::vector<unsigned char>& bytes) {
  const HANDLE h = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool ok =
      IsRegularHandle(h) && WriteAll(h, bytes) && SetEndOfFile(h) && FlushFileBuffers(h);
  const DWORD e = GetLastError();
  CloseHandle(h);
  SetLastError(e);
  return ok;
}

}  // namespace

std::unique_ptr<ReadStream> ReadStream::Open(std::string_view path) {
  const std::wstring p = Widen(SlashPath(path));
  DWORD attributes = 0;
  if (KindOf(p, &attributes) != Kind::kFile) return nullptr;
  // Shared for deleting too, so that a save running meanwhile can still replace the file.
  const HANDLE h =
      CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  LARGE_INTEGER size{};
  if (!IsRegularHandle(h) || !GetFileSizeEx(h, &size)) {
    CloseHandle(h);
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    return nullptr;
  }
  std::FILE* f = _fdopen(fd, "rb");
  if (!f) {
    _close(fd);
    return nullptr;
  }
  return std::unique_ptr<ReadStream>(new ReadStream(f, size.QuadPart));
}

bool WriteStream::Close(std::string* reason) {
  auto fail = [&](const std::string& why) {
    if (reason) *reason = why;
    return false;
  };
  auto fail_system = [&] { return fail(ErrorText(GetLastError())); };
  folder_refused_ = false;
  const std::wstring target = Widen(path_);
  const auto slash = target.find_last_of(L"/\\");
  const std::wstring dir = slash == std::wstring::npos ? L"" : target.substr(0, slash + 1);
  const std::wstring base = slash == std::wstring::npos ? target : target.substr(slash + 1);

  DWORD attributes = 0;
  const Kind kind = KindOf(target, &attributes);
  switch (kind) {
    case Kind::kOther:
      return fail(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
                      ? "Is a directory"
                      : "not a regular file");
    case Kind::kError:
      return fail_system();
    case Kind::kFile:
      // A read-only file is the player's pin. Windows refuses to replace it, but Wine does not.
      if (attributes & FILE_ATTRIBUTE_READONLY) return fail("Permission denied");
      break;
    case Kind::kMissing:
      break;
  }

  std::wstring tmp;
  HANDLE h = INVALID_HANDLE_VALUE;
  for (unsigned attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
    tmp = TemporaryName(target, attempt);
    h = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                    nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (h == INVALID_HANDLE_VALUE) {
    if (kind == Kind::kFile) {
      return WriteInPlace(target, bytes_) ? true : fail_system();
    }
    const DWORD error = GetLastError();
    folder_refused_ = error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT;
    return fail(ErrorText(error));
  }
  const bool written = WriteAll(h, bytes_) && FlushFileBuffers(h);
  DWORD error = GetLastError();
  CloseHandle(h);
  if (written && MoveFileExW(tmp.c_str(), target.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    RemoveStaleTemporaries(dir, base);
    return true;
  }
  if (written) error = GetLastError();
  DeleteFileW(tmp.c_str());
  return fail(ErrorText(error));
}

}  // namespace platform
