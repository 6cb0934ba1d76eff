#pragma once

// The file interface every build shares: reading, the crash-safe save, folders and paths.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Paths are written with backslashes in places; every one becomes a forward slash.
std::string SlashPath(std::string_view path);

// What a path names, every link followed. A dangling link is kMissing, as a save makes the file it
// points to; a FIFO, a device or a socket is named where the system tells them apart; kOther is
// anything else, or a path the system will not look into.
enum class PathKind { kMissing, kFile, kFolder, kPipe, kDevice, kSocket, kOther };
PathKind KindOf(std::string_view path);
// The kind in words for a message about the path: "a folder", "a named pipe (FIFO)", ...
const char* PathKindName(PathKind kind);

// The path in full, as messages name a file so a player finds it from anywhere: from the working
// directory when relative, "." and ".." parts taken away by name, no separator at the end.
std::string FullPath(std::string_view path);

// Makes the folder and the parents it lacks, each for its owner only, as the user's data folders
// are; one already there is left as it is. False with the reason when one cannot be made or the
// path names something that is not a folder.
bool MakeFolders(std::string_view path, std::string* reason);

// Whether the folder of path, where no file is yet, refuses a new one (no permission, a read-only
// file system): the case WriteStream::FolderRefused names, found by making a temporary as a save
// would and removing it at once. True with the reason then. Any other failure is left for the
// save itself to meet and report.
bool FolderRefusesFile(std::string_view path, std::string* reason);

// A file opened for reading. Open gives nullptr, never an error, when the file is absent, cannot
// be opened or is not a regular file (a directory, a FIFO, a device); it never blocks.
class ReadStream {
 public:
  // Why Open gave nullptr: no file there (a dangling link too), or one that is there and cannot be
  // read, with the reason ("Permission denied", "Is a directory", "not a regular file").
  struct Failure {
    bool missing = false;
    std::string reason;
  };
  static std::unique_ptr<ReadStream> Open(std::string_view path, Failure* failure = nullptr);
  ~ReadStream();
  ReadStream(const ReadStream&) = delete;
  ReadStream& operator=(const ReadStream&) = delete;

  // Size of the file when it was opened, in bytes.
  std::int64_t Size() const { return size_; }
  std::int64_t Remaining() const { return size_ - offset_; }
  // The next 4 bytes as a little-endian signed integer. Past the end it gives 0 and sets Failed.
  std::int32_t ReadInt();
  // Up to count bytes from here, fewer only where the file ends; memory is taken only for the
  // bytes that are there, however large count is. A read error sets Failed.
  std::string Read(std::int64_t count);
  bool Failed() const { return failed_; }

 private:
  explicit ReadStream(std::FILE* file, std::int64_t size) : file_(file), size_(size) {}
  std::FILE* file_;
  std::int64_t size_;
  std::int64_t offset_ = 0;
  bool failed_ = false;
};

// A file opened for writing. The bytes are collected and land only at Close, so an interrupted
// save never leaves a short or empty file behind. Close takes these steps, which a file layer on
// any system meets with its own calls:
//
//  1. Check what the file is. Links in the path's last part are followed, and stay links: the
//     file they point to is the one replaced. An existing file must be a regular file that a
//     plain open for writing accepts; a read-only file (a player's pin), a directory, a FIFO or a
//     device is left alone and Close fails with the reason.
//  2. Make the temporary: a new file beside the one replaced, named after it with ".tmp-" and six
//     letters or digits, the only names the clean-up in step 4 may remove.
//  3. Copy mode and owner: the old file's onto the temporary; a first save gets mode 0644.
//  4. Commit. By rename: the bytes into the temporary, flushed to the disk, then renamed over the
//     file in one step, the folder flushed, and temporaries that earlier, killed saves left
//     removed. In place, where no temporary can be made (a read-only folder) but the old file was
//     opened for writing in step 1: the new bytes over the old ones, then the file cut to their
//     length and flushed, so a kill in between leaves the new bytes and an unread tail.
//
// A failed Close leaves the old file as it was and removes its own temporary.
class WriteStream {
 public:
  explicit WriteStream(std::string_view path) : path_(SlashPath(path)) {}
  void WriteInt(std::int32_t value);
  // False with the system's reason when the file could not be replaced; the old file then stays.
  bool Close(std::string* reason);
  // After a failed Close: there was no file to replace (none, or a dangling link), and the folder
  // refused a new one (no permission, a read-only file system), so the caller may keep the file
  // somewhere else. A file that is there and refused the save is never this.
  bool FolderRefused() const { return folder_refused_; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::vector<unsigned char> bytes_;
  bool folder_refused_ = false;
};

}  // namespace platform
