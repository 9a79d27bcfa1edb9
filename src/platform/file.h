// Read-only files, opened by DOS-style path and read at absolute positions.
//
// Every file the program reads is opened here: read-only, through the path
// mapping of path.h, and only when it is a regular file (a directory or a
// device standing in a file's place counts as a file that cannot be opened).
// Reads are positioned (`read_at`), so a seek costs no system call and a
// read of n bytes is one read of n bytes from the disk.
#ifndef TALVEN_PLATFORM_FILE_H_
#define TALVEN_PLATFORM_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace talven {

// An open read-only file; closes itself when it goes out of scope, so a run
// that ends in the middle of a lookup leaves no descriptor behind.
struct FileHandle {
  int fd = -1;
  int64_t size = -1;  // the length when the file was opened

  FileHandle() = default;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  FileHandle(FileHandle&& other) noexcept : fd(other.fd), size(other.size) {
    other.fd = -1;
  }
  FileHandle& operator=(FileHandle&& other) noexcept;
  ~FileHandle();

  bool is_open() const { return fd >= 0; }
};

// Opens the regular file that `dos_path` names for reading.  Returns an open
// handle, or a closed one when the file does not exist, is not a regular
// file or cannot be opened.
FileHandle open_read_only(std::string_view dos_path);

// Closes the handle (no effect when it is closed already).
void close_file(FileHandle& file);

// Reads up to `count` bytes at byte `position` into `buffer`.  Returns the
// number of bytes read (0 at or past the end of the file, fewer than
// `count` near it), or -1 when the read fails.  Requires position >= 0.
int64_t read_at(const FileHandle& file, int64_t position, void* buffer,
                size_t count);

// The length of the open file in bytes, as it was when it was opened (the
// program's files are read-only and do not change under a run), or -1 for a
// closed handle.
int64_t file_length(const FileHandle& file);

}  // namespace talven

#endif  // TALVEN_PLATFORM_FILE_H_
