// Files on POSIX systems: the non-blocking open, the crash-safe save, and what a path is.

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
#include <string>
#include <vector>

#include "backends/posix/regular_file.h"
#include "platform/little_endian.h"

namespace platform {

namespace {

constexpr const char* kNotRegular = "not a regular file";

}  // namespace

std::FILE* OpenRegularFile(const std::string& path, long long* size, std::string* reason) {
  auto fail = [&](const char* why) -> std::FILE* {
    if (reason) *reason = why ? why : std::string("cannot open: ") + std::strerror(errno);
    return nullptr;
  };
  // Non-blocking, so that a FIFO (which would wait for a writer) or a device opens at once and is
  // refused by the check below.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return fail(nullptr);
  struct stat st {};
  const int flags = fcntl(fd, F_GETFL);
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!regular || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int saved = errno;
    close(fd);
    errno = saved;
    return fail(regular ? nullptr : kNotRegular);
  }
  std::FILE* f = fdopen(fd, "rb");
  if (!f) {
    const int saved = errno;
    close(fd);
    errno = saved;
    return fail(nullptr);
  }
  if (size) *size = st.st_size;
  return f;
}

std::unique_ptr<ReadStream> ReadStream::Open(std::string_view path, Failure* failure) {
  const std::string p = SlashPath(path);
  long long size = 0;
  std::string reason;
  std::FILE* f = OpenRegularFile(p, &size, &reason);
  if (f) return std::unique_ptr<ReadStream>(new ReadStream(f, size));
  const int error = errno;
  if (failure) {
    const bool not_regular = reason == kNotRegular;
    // A path through something that is no folder names no file either.
    failure->missing = !not_regular && (error == ENOENT || error == ENOTDIR);
    if (!not_regular) {
      failure->reason = std::strerror(error);
    } else {
      failure->reason = KindOf(p) == PathKind::kFolder ? std::strerror(EISDIR) : kNotRegular;
    }
  }
  return nullptr;
}

PathKind KindOf(std::string_view path) {
  struct stat st {};
  if (stat(SlashPath(path).c_str(), &st) != 0) {
    return errno == ENOENT ? PathKind::kMissing : PathKind::kOther;
  }
  if (S_ISREG(st.st_mode)) return PathKind::kFile;
  if (S_ISDIR(st.st_mode)) return PathKind::kFolder;
  if (S_ISFIFO(st.st_mode)) return PathKind::kPipe;
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return PathKind::kDevice;
  if (S_ISSOCK(st.st_mode)) return PathKind::kSocket;
  return PathKind::kOther;
}

std::string FullPath(std::string_view path) {
  std::string whole = SlashPath(path);
  if (!whole.starts_with('/')) {
    std::string cwd(PATH_MAX, '\0');
    if (!getcwd(cwd.data(), cwd.size())) return whole;
    cwd.resize(std::strlen(cwd.c_str()));
    whole = cwd + "/" + whole;
  }
  std::vector<std::string_view> parts;
  const std::string_view rest(whole);
  for (std::size_t at = 0; at < rest.size();) {
    std::size_t end = rest.find('/', at);
    if (end == std::string_view::npos) end = rest.size();
    const std::string_view part = rest.substr(at, end - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = end + 1;
  }
  std::string out;
  for (const std::string_view part : parts) (out += '/') += part;
  return out.empty() ? "/" : out;
}

bool MakeFolders(std::string_view path, std::string* reason) {
  const std::string whole = SlashPath(path);
  // The missing ones, innermost first.
  std::vector<std::string> missing;
  for (std::string p = whole; KindOf(p) == PathKind::kMissing;) {
    missing.push_back(p);
    const auto slash = p.rfind('/');
    if (slash == std::string::npos || slash == 0) break;
    p.resize(slash);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (mkdir(it->c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      if (reason) *reason = std::strerror(errno);
      return false;
    }
    // The mask may have taken some of the owner's own rights.
    chmod(it->c_str(), 0700);
  }
  if (KindOf(whole) != PathKind::kFolder) {
    if (reason) *reason = std::strerror(ENOTDIR);
    return false;
  }
  return true;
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

// A file descriptor closed when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Reset(-1); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void Reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }
  // Closes now, for the caller to see close's own failure.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0;
  }

 private:
  int fd_;
};

// What a save replaces, from step 1.
struct Target {
  std::string path;  // the file itself, every link followed
  std::string dir;   // its folder, ending in '/'; "." for a bare name
  std::string base;  // its name in that folder
  bool exists = false;
  struct stat old {};  // the existing file, opened for writing in old_fd
  Fd old_fd;
};

// A folder that will not take a new file, as opposed to a file system that failed to make one.
bool FolderRefusal(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

// Failure with the system's reason or our own.
bool Fail(std::string* reason, const char* why = nullptr) {
  if (reason) *reason = why ? why : std::strerror(errno);
  return false;
}

// Step 1: follows the links, and opens an existing file for writing, which a read-only file
// refuses, so that a player's pin stays as it is. A FIFO, device or directory is never replaced by
// a file.
bool CheckTarget(const std::string& path, Target* t, std::string* reason) {
  if (!FollowLinks(path, &t->path)) return Fail(reason);
  const auto slash = t->path.rfind('/');
  t->dir = slash == std::string::npos ? "." : t->path.substr(0, slash + 1);
  t->base = slash == std::string::npos ? t->path : t->path.substr(slash + 1);
  if (stat(t->path.c_str(), &t->old) != 0) {
    if (errno != ENOENT) return Fail(reason);
    return true;
  }
  t->exists = true;
  if (S_ISDIR(t->old.st_mode)) {
    errno = EISDIR;
    return Fail(reason);
  }
  if (!S_ISREG(t->old.st_mode)) return Fail(reason, "not a regular file");
  // Non-blocking: the file may have been swapped for a FIFO since the stat.
  t->old_fd.Reset(open(t->path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (t->old_fd.get() < 0) return Fail(reason);
  if (fstat(t->old_fd.get(), &t->old) != 0 || !S_ISREG(t->old.st_mode)) {
    return Fail(reason, "not a regular file");
  }
  return true;
}

// Step 2: a new, empty file beside the target, or -1 with errno set.
int MakeTemporary(const Target& t, std::string* tmp) {
  *tmp = t.path + std::string(kTempInfix) + "XXXXXX";
  return mkstemp(tmp->data());
}

// Step 3. The owner first: changing it clears set-id bits, which the mode then puts back. Only
// root can give the file back to another user; anyone else keeps at least its group if they may.
void CopyModeAndOwner(int fd, const Target& t) {
  if (!t.exists) {
    // mkstemp makes the file 0600; a progress file is no secret, so give it the usual mode.
    fchmod(fd, 0644);
    return;
  }
  if ((t.old.st_uid != geteuid() || t.old.st_gid != getegid()) &&
      fchown(fd, t.old.st_uid, t.old.st_gid) != 0) {
    [[maybe_unused]] const int ignored = fchown(fd, static_cast<uid_t>(-1), t.old.st_gid);
  }
  fchmod(fd, t.old.st_mode & 07777);
}

// Step 4, by rename. The temporary is removed on every failure.
bool CommitByRename(Fd& fd, const std::string& tmp, const Target& t,
                    const std::vector<unsigned char>& bytes, std::string* reason) {
  if (!WriteAll(fd.get(), bytes.data(), bytes.size()) || fsync(fd.get()) != 0 || !fd.Close() ||
      rename(tmp.c_str(), t.path.c_str()) != 0) {
    const int saved = errno;
    unlink(tmp.c_str());
    errno = saved;
    return Fail(reason);
  }
  const Fd dir(open(t.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) fsync(dir.get());
  RemoveStaleTemporaries(t.dir, t.base);
  return true;
}

// Step 4, in place. The bytes go over the old ones before the file is cut to their length, so a
// kill in between leaves the new number followed by a tail that is never read, rather than an
// empty file.
bool CommitInPlace(const Target& t, const std::vector<unsigned char>& bytes, std::string* reason) {
  const int fd = t.old_fd.get();
  if (lseek(fd, 0, SEEK_SET) != 0 || !WriteAll(fd, bytes.data(), bytes.size()) ||
      ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 || fsync(fd) != 0) {
    return Fail(reason);
  }
  return true;
}

}  // namespace

bool WriteStream::Close(std::string* reason) {
  folder_refused_ = false;
  Target target;
  if (!CheckTarget(path_, &target, reason)) return false;
  std::string tmp;
  Fd fd(MakeTemporary(target, &tmp));
  if (fd.get() < 0) {
    // No new file can be made there (a read-only folder, no inodes left), but the old file itself
    // may be written.
    if (target.old_fd.get() >= 0) return CommitInPlace(target, bytes_, reason);
    folder_refused_ = FolderRefusal(errno);
    return Fail(reason);
  }
  CopyModeAndOwner(fd.get(), target);
  return CommitByRename(fd, tmp, target, bytes_, reason);
}

bool FolderRefusesFile(std::string_view path, std::string* reason) {
  Target target;
  if (!FollowLinks(SlashPath(path), &target.path)) return false;
  std::string tmp;
  const Fd fd(MakeTemporary(target, &tmp));
  if (fd.get() >= 0) {
    unlink(tmp.c_str());
    return false;
  }
  if (!FolderRefusal(errno)) return false;
  Fail(reason);
  return true;
}

}  // namespace platform
