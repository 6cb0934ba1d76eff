#include "platform/file_stream.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>

namespace platform {

std::unique_ptr<ReadStream> ReadStream::Open(std::string_view path) {
  const std::string p = SlashPath(path);
  // Non-blocking, so that a FIFO (which would wait for a writer) or a device opens at once and is
  // refused by the check below.
  const int fd = open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat st {};
  const int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return nullptr;
  }
  std::FILE* f = fdopen(fd, "rb");
  if (!f) {
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<ReadStream>(new ReadStream(f, st.st_size));
}

ReadStream::~ReadStream() {
  std::fclose(file_);
}

std::int32_t ReadStream::ReadInt() {
  unsigned char b[4];
  if (failed_ || std::fread(b, 1, 4, file_) != 4) {
    failed_ = true;
    return 0;
  }
  offset_ += 4;
  const std::uint32_t u = std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 |
                          std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
  return static_cast<std::int32_t>(u);
}

std::string ReadStream::ReadAll() {
  std::string out;
  out.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(Remaining(), 0, 1 << 20)));
  char buffer[1 << 14];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) {
    out.append(buffer, n);
    offset_ += static_cast<std::int64_t>(n);
  }
  if (std::ferror(file_)) failed_ = true;
  return out;
}

void WriteStream::WriteInt(std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8)
    bytes_.push_back(static_cast<unsigned char>(u >> shift));
}

namespace {

bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Our temporaries are the path, kTempInfix and mkstemp's six letters or digits; the infix keeps
// a player's own "progress.backup" safe from the clean-up.
constexpr std::string_view kTempInfix = ".tmp-";

bool IsTemporaryOf(const std::string& name, const std::string& base) {
  const std::size_t stem = base.size() + kTempInfix.size();
  if (name.size() != stem + 6 || name.compare(0, base.size(), base) != 0 ||
      name.compare(base.size(), kTempInfix.size(), kTempInfix) != 0) {
    return false;
  }
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(stem), name.end(),
                     [](unsigned char c) { return std::isalnum(c); });
}

// A kill between mkstemp and rename leaves a temporary behind. Each replace that succeeds removes
// the ones left by earlier replaces, so they never pile up. A replace of the same file running at
// that moment in another process loses its temporary and reports the failure; the file itself
// stays whole either way.
void RemoveStaleTemporaries(const std::string& dir, const std::string& base) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (const dirent* e = readdir(d)) {
    if (IsTemporaryOf(e->d_name, base)) unlinkat(dirfd(d), e->d_name, 0);
  }
  closedir(d);
}

// The file a path names once every symbolic link in its last part is followed, the way an open
// would follow them; a link's relative target is read from the link's own directory. A dangling
// link gives the path it points to, where an open for writing would create the file.
bool FollowLinks(std::string path, std::string* out) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) return false;
      *out = path;
      return true;
    }
    if (!S_ISLNK(st.st_mode)) {
      *out = path;
      return true;
    }
    std::string target(PATH_MAX, '\0');
    const ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return false;
    target.resize(static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    if (target.starts_with('/') || slash == std::string::npos) {
      path = target;
    } else {
      path = path.substr(0, slash + 1) + target;
    }
  }
  errno = ELOOP;
  return false;
}

// Overwrites an open file with bytes, for when no temporary can be made beside it. The bytes go
// over the old ones before the file is cut to their length, so a kill in between leaves the new
// number followed by a tail that is never read, rather than an empty file.
bool WriteInPlace(int fd, const std::vector<unsigned char>& bytes) {
  if (lseek(fd, 0, SEEK_SET) != 0 || !WriteAll(fd, bytes.data(), bytes.size())) return false;
  return ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && fsync(fd) == 0;
}

}  // namespace

bool WriteStream::Close(std::string* reason) {
  auto fail = [&](const char* why) {
    if (reason) *reason = why ? why : std::strerror(errno);
    return false;
  };
  // A link to a file kept in another directory stays a link: the file it points to is replaced.
  std::string target;
  if (!FollowLinks(path_, &target)) return fail(nullptr);
  const auto slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);

  // An existing file must be one the player lets us write: a plain open for writing is the test,
  // so a read-only file stays as it is. A FIFO, device or directory is never replaced by a file.
  struct stat old {};
  int old_fd = -1;
  if (stat(target.c_str(), &old) == 0) {
    if (S_ISDIR(old.st_mode)) {
      errno = EISDIR;
      return fail(nullptr);
    }
    if (!S_ISREG(old.st_mode)) return fail("not a regular file");
    old_fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (old_fd < 0) return fail(nullptr);
    if (fstat(old_fd, &old) != 0 || !S_ISREG(old.st_mode)) {
      close(old_fd);
      return fail("not a regular file");
    }
  } else if (errno != ENOENT) {
    return fail(nullptr);
  }
  struct OldFd {
    int fd;
    ~OldFd() {
      if (fd >= 0) close(fd);
    }
  } old_guard{old_fd};

  std::string tmp = target + std::string(kTempInfix) + "XXXXXX";
  const int fd = mkstemp(tmp.data());
  if (fd < 0) {
    // No new file can be made there (a read-only directory, no inodes left), but the old file
    // itself can be written.
    if (old_fd >= 0) return WriteInPlace(old_fd, bytes_) ? true : fail(nullptr);
    return fail(nullptr);
  }
  auto fail_tmp = [&]() {
    const int saved = errno;
    unlink(tmp.c_str());
    errno = saved;
    return fail(nullptr);
  };
  if (old_fd >= 0) {
    // The owner first: changing it clears set-id bits, which the mode then puts back. Only root
    // can give the file back to another user; anyone else keeps at least its group if they may.
    if ((old.st_uid != geteuid() || old.st_gid != getegid()) &&
        fchown(fd, old.st_uid, old.st_gid) != 0) {
      [[maybe_unused]] const int ignored = fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    fchmod(fd, old.st_mode & 07777);
  } else {
    // mkstemp makes the file 0600; a progress file is no secret, so give it the usual mode.
    fchmod(fd, 0644);
  }
  if (!WriteAll(fd, bytes_.data(), bytes_.size()) || fsync(fd) != 0) {
    const int saved = errno;
    close(fd);
    errno = saved;
    return fail_tmp();
  }
  if (close(fd) != 0 || rename(tmp.c_str(), target.c_str()) != 0) return fail_tmp();
  const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  RemoveStaleTemporaries(dir, slash == std::string::npos ? target : target.substr(slash + 1));
  return true;
}

}  // namespace platform
