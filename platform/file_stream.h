#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Paths are written with backslashes in places; every one becomes a forward slash.
std::string SlashPath(std::string_view path);

// A file opened for reading. Open gives nullptr, never an error, when the file is absent, cannot
// be opened or is not a regular file (a directory, a FIFO, a device); it never blocks.
class ReadStream {
 public:
  static std::unique_ptr<ReadStream> Open(std::string_view path);
  ~ReadStream();
  ReadStream(const ReadStream&) = delete;
  ReadStream& operator=(const ReadStream&) = delete;

  // Size of the file when it was opened, in bytes.
  std::int64_t Size() const { return size_; }
  std::int64_t Remaining() const { return size_ - offset_; }
  // The next 4 bytes as a little-endian signed integer. Past the end it gives 0 and sets Failed.
  std::int32_t ReadInt();
  // Every byte from here to the end of the file, however long it is now.
  std::string ReadAll();
  bool Failed() const { return failed_; }

 private:
  explicit ReadStream(std::FILE* file, std::int64_t size) : file_(file), size_(size) {}
  std::FILE* file_;
  std::int64_t size_;
  std::int64_t offset_ = 0;
  bool failed_ = false;
};

// A file opened for writing. The bytes are collected and land only at Close, which replaces the
// file atomically (temporary file in the same directory, fsync, rename), so an interrupted write
// never leaves a short file behind. A symbolic link is followed and stays a link; the old file's
// mode and owner are kept. A file that a plain open for writing would refuse, or that is not a
// regular file, is left alone and Close fails. Where no temporary file can be made but the old
// file can be written, it is overwritten in place.
class WriteStream {
 public:
  explicit WriteStream(std::string_view path) : path_(SlashPath(path)) {}
  void WriteInt(std::int32_t value);
  // False with the system's reason when the file could not be replaced; the old file then stays.
  bool Close(std::string* reason);
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::vector<unsigned char> bytes_;
};

}  // namespace platform
