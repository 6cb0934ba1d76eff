// Files on Windows: wide paths throughout, so folders named in any script work, and the save
// through a temporary file, FlushFileBuffers and one MoveFileExW (ReplaceFileW takes two renames
// and is not atomic).

#include "platform/file_stream.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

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

bool NotThere(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

Kind Classify(const std::wstring& path, DWORD* attributes) {
  *attributes = INVALID_FILE_ATTRIBUTES;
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

// What a file that is there but not one to read or replace is called.
const char* OtherKind(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
             ? "Is a directory"
             : "not a regular file";
}

// A folder that will not take a new file, as opposed to a disk that failed to make one.
bool FolderRefusal(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT;
}

}  // namespace

std::unique_ptr<ReadStream> ReadStream::Open(std::string_view path, Failure* failure) {
  auto fail = [&](bool missing, std::string reason) -> std::unique_ptr<ReadStream> {
    if (failure) *failure = {missing, std::move(reason)};
    return nullptr;
  };
  const std::wstring p = Widen(SlashPath(path));
  DWORD attributes = 0;
  switch (Classify(p, &attributes)) {
    case Kind::kMissing:
      return fail(true, ErrorText(ERROR_FILE_NOT_FOUND));
    case Kind::kOther:
      return fail(false, OtherKind(attributes));
    case Kind::kError: {
      const DWORD e = GetLastError();
      return fail(NotThere(e), ErrorText(e));
    }
    case Kind::kFile:
      break;
  }
  // Shared for deleting too, so that a save running meanwhile can still replace the file.
  const HANDLE h =
      CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // A link to nothing is no file, as on POSIX.
    const DWORD e = GetLastError();
    return fail(NotThere(e), ErrorText(e));
  }
  LARGE_INTEGER size{};
  if (!IsRegularHandle(h) || !GetFileSizeEx(h, &size)) {
    CloseHandle(h);
    return fail(false, "not a regular file");
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    return fail(false, "cannot open");
  }
  std::FILE* f = _fdopen(fd, "rb");
  if (!f) {
    _close(fd);
    return fail(false, "cannot open");
  }
  return std::unique_ptr<ReadStream>(new ReadStream(f, size.QuadPart));
}

PathKind KindOf(std::string_view path) {
  const std::wstring p = Widen(SlashPath(path));
  if (IsDevicePath(p)) return PathKind::kDevice;
  DWORD attributes = 0;
  switch (Classify(p, &attributes)) {
    case Kind::kMissing:
      return PathKind::kMissing;
    case Kind::kFile:
      return PathKind::kFile;
    case Kind::kError:
      return NotThere(GetLastError()) ? PathKind::kMissing : PathKind::kOther;
    case Kind::kOther:
      break;
  }
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
             ? PathKind::kFolder
             : PathKind::kOther;
}

std::string FullPath(std::string_view path) {
  const std::wstring p = Widen(SlashPath(path.empty() ? "." : path));
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        GetFullPathNameW(p.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return std::string(path);
    if (n < full.size()) {
      full.resize(n);
      break;
    }
    full.resize(n);
  }
  // A drive's root keeps its separator: "C:\" is the folder.
  if (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  return Narrow(full);
}

bool MakeFolders(std::string_view path, std::string* reason) {
  const std::wstring whole = Widen(SlashPath(path));
  // The missing ones, innermost first; a drive ("C:") or a share is never made.
  std::vector<std::wstring> missing;
  for (std::wstring p = whole; KindOf(Narrow(p)) == PathKind::kMissing;) {
    missing.push_back(p);
    const auto sep = p.find_last_of(L"/\\");
    if (sep == std::wstring::npos || sep == 0 || p[sep - 1] == L':') break;
    p.resize(sep);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (!CreateDirectoryW(it->c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      if (reason) *reason = ErrorText(GetLastError());
      return false;
    }
  }
  if (KindOf(Narrow(whole)) != PathKind::kFolder) {
    if (reason) *reason = ErrorText(ERROR_DIRECTORY);
    return false;
  }
  return true;
}

bool FolderRefusesFile(std::string_view path, std::string* reason) {
  const std::wstring target = Widen(SlashPath(path));
  HANDLE h = INVALID_HANDLE_VALUE;
  std::wstring tmp;
  for (unsigned attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
    tmp = TemporaryName(target, attempt);
    h = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    DeleteFileW(tmp.c_str());
    return false;
  }
  const DWORD error = GetLastError();
  if (!FolderRefusal(error)) return false;
  if (reason) *reason = ErrorText(error);
  return true;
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
  const Kind kind = Classify(target, &attributes);
  switch (kind) {
    case Kind::kOther:
      return fail(OtherKind(attributes));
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
    folder_refused_ = FolderRefusal(error);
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
