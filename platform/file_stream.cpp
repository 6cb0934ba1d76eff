#include "platform/file_stream.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace platform {

std::string SlashPath(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::unique_ptr<ReadStream> ReadStream::Open(std::string_view path) {
  const std::string p = SlashPath(path);
  std::FILE* f = std::fopen(p.c_str(), "rb");
  if (!f) return nullptr;
  struct stat st {};
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(f);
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

}  // namespace

bool WriteStream::Close(std::string* reason) {
  const auto slash = path_.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path_.substr(0, slash + 1);
  std::string tmp = path_ + std::string(kTempInfix) + "XXXXXX";
  const int fd = mkstemp(tmp.data());
  auto fail = [&](bool remove_tmp) {
    if (reason) *reason = std::strerror(errno);
    if (remove_tmp) unlink(tmp.c_str());
    return false;
  };
  if (fd < 0) return fail(false);
  // mkstemp makes the file 0600; a progress file is no secret, so give it the usual mode.
  fchmod(fd, 0644);
  if (!WriteAll(fd, bytes_.data(), bytes_.size()) || fsync(fd) != 0) {
    const int saved = errno;
    close(fd);
    errno = saved;
    return fail(true);
  }
  if (close(fd) != 0 || rename(tmp.c_str(), path_.c_str()) != 0) return fail(true);
  const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  RemoveStaleTemporaries(dir, slash == std::string::npos ? path_ : path_.substr(slash + 1));
  return true;
}

}  // namespace platform
