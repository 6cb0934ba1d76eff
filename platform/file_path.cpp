#include <algorithm>

#include "platform/file_stream.h"

namespace platform {

std::string SlashPath(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

}  // namespace platform
