#pragma once

// Opening a file only when it is a regular file, without blocking on what is not.

#include <cstdio>
#include <string>

namespace platform {

// Opens path for reading when it is a regular file, without ever blocking: a FIFO (which would
// wait for a writer), a device or a directory is refused as "not a regular file"; a file that
// cannot be opened as "cannot open: " and the system's reason. *size is the file's size then.
std::FILE* OpenRegularFile(const std::string& path, long long* size, std::string* reason);

}  // namespace platform
