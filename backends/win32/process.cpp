// The process on Windows: the executable's folder, the user's local application data.

#include "platform/process.h"

#include <windows.h>

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <vector>

#include "backends/win32/wide.h"

namespace platform {

std::string ExecutableDir() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) {
      const std::wstring path(buf.data(), n);
      const auto sep = path.find_last_of(L"\\/");
      if (sep == std::wstring::npos) return {};
      // A drive's root keeps its separator: "C:\" is the folder, "C:" would be a working directory.
      const bool root = sep > 0 && path[sep - 1] == L':';
      return Narrow(path.substr(0, root ? sep + 1 : sep));
    }
    buf.resize(buf.size() * 2);
  }
}

bool ChangeToExecutableDir(std::string* reason) {
  const std::string dir = ExecutableDir();
  if (dir.empty()) {
    if (reason) *reason = "cannot find the executable's directory";
    return false;
  }
  if (!SetCurrentDirectoryW(Widen(dir).c_str())) {
    if (reason) *reason = dir + ": " + ErrorText(GetLastError());
    return false;
  }
  return true;
}

std::vector<std::string> UserDataDirs() {
  // %LOCALAPPDATA%: the user's own data, which does not roam with a domain profile.
  wchar_t* folder = nullptr;
  std::vector<std::string> dirs;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &folder)) &&
      folder && folder[0]) {
    dirs.push_back(Narrow(folder) + "\\Skerrilan");
  }
  CoTaskMemFree(folder);
  return dirs;
}

}  // namespace platform
