// The portable half of the file interface: paths' separators and the kinds of things they name.

#include <algorithm>

#include "platform/file_stream.h"

namespace platform {

std::string SlashPath(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

const char* PathKindName(PathKind kind) {
  switch (kind) {
    case PathKind::kMissing:
      return "nothing";
    case PathKind::kFile:
      return "a file";
    case PathKind::kFolder:
      return "a folder";
    case PathKind::kPipe:
      return "a named pipe (FIFO)";
    case PathKind::kDevice:
      return "a device";
    case PathKind::kSocket:
      return "a socket";
    case PathKind::kOther:
      break;
  }
  return "something the game cannot look into";
}

}  // namespace platform
