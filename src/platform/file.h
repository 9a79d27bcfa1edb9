// Read-only files, opened by DOS-style path and read at absolute positions.
//
// Every file the program reads is opened here: read-only, through the path
// mapping of path.h, and only when it is a regular file (a directory or a
// device standing in a file's place counts as a file that cannot be opened).
// Reads are positioned (`read_at`), so a seek costs no system call and a
// read of n bytes is one read of n bytes from the disk.
//
// The files of one set (the US book and its index; the WP index and the WP
// texts) are opened through their directory (`open_directory_of`,
// `open_read_only_in`): the directory is opened once and every file of the
// set relative to it, so a set that the book tool switches between two
// opens is read either old or new, never mixed.
#ifndef TALVEN_PLATFORM_FILE_H_
#define TALVEN_PLATFORM_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace talven {

// The system's handle of an open file or directory: a file descriptor, or
// a Windows HANDLE held as an integer.  kNoHandle stands for none.
using NativeHandle = std::intptr_t;
inline constexpr NativeHandle kNoHandle = -1;

// An open read-only file; closes itself when it goes out of scope.
class FileHandle {
 public:
  FileHandle() = default;
  FileHandle(NativeHandle handle, int64_t size) : handle_(handle), size_(size) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  FileHandle(FileHandle&& other) noexcept;
  FileHandle& operator=(FileHandle&& other) noexcept;
  ~FileHandle() { close(); }

  bool is_open() const { return handle_ != kNoHandle; }
  NativeHandle native() const { return handle_; }
  // The length in bytes as it was when the file was opened (the program's
  // files are read-only and do not change under a run), or -1 when closed.
  int64_t length() const { return is_open() ? size_ : -1; }
  // Closes the file (no effect when it is closed already).
  void close();

 private:
  NativeHandle handle_ = kNoHandle;
  int64_t size_ = -1;
};

// An open directory through which the files of one set are opened.
class DirHandle {
 public:
  DirHandle() = default;
  DirHandle(const DirHandle&) = delete;
  DirHandle& operator=(const DirHandle&) = delete;
  DirHandle(DirHandle&& other) noexcept;
  DirHandle& operator=(DirHandle&& other) noexcept;
  ~DirHandle();

  bool is_open() const { return handle_ != kNoHandle; }
  NativeHandle native() const { return handle_; }

 private:
  friend DirHandle open_directory_of(std::string_view dos_path);
  // Closes the directory (no effect when it is closed already).
  void close();
  NativeHandle handle_ = kNoHandle;
};

// Opens the regular file that `dos_path` names for reading.  Returns an open
// handle, or a closed one when the file does not exist, is not a regular
// file or cannot be opened.
FileHandle open_read_only(std::string_view dos_path);

// Opens the directory in which `dos_path` names a file: the host form of
// the path up to its last '/' (the current directory when it has none),
// matched without regard to case when it does not exist as written.
// Returns a closed handle when there is no such directory.
DirHandle open_directory_of(std::string_view dos_path);

// Opens the file that `dos_path` names in `dir`, which was opened by
// `open_directory_of` for a path with the same directory part: the last
// component of the path, matched without regard to case when it does not
// exist as written.  Returns what `open_read_only(dos_path)` would return
// for the directory as it was when `dir` was opened; a closed handle when
// `dir` is closed.
FileHandle open_read_only_in(const DirHandle& dir, std::string_view dos_path);

// Reads up to `count` bytes at byte `position` into `buffer`.  Returns the
// number of bytes read (0 at or past the end of the file, fewer than
// `count` near it), or -1 when the read fails, the handle is closed or
// `position` is negative.
int64_t read_at(const FileHandle& file, int64_t position, void* buffer,
                size_t count);

// Small reads of one open file at positions a search computes, answered
// from a block of the file held in memory, so that a bisection whose last
// steps fall close together costs a few reads from the file instead of one
// a step.
//
// A read that the held block cannot answer fills it first: 2 x kStep
// bytes from the multiple of kStep at or before the read's position, which
// hold any read of up to kStep bytes.  The block answers a read that lies
// within its bytes, and one that runs past them when the fill came back
// short at the end of the file as it was opened (the file's length from
// its handle): a read there stops at the end.  Any other read (a longer
// one, one after a fill that failed or fell short of that end, a negative
// position, a closed file) is made from the file as asked.  So every read
// returns what `read_at` would, with the same bytes, since the program's
// files do not change under an open handle: the book tools replace a file
// by renaming a new one over it, and the handle keeps the old one.
//
// The step is a trade: a larger one saves reads on the bisection's
// earlier steps but copies more bytes into a larger buffer, which has to
// be paged in; of the steps tried (1 to 16 KiB) 1 KiB made a whole run
// fastest and reads the fewest bytes.  The bytes are kept in a buffer
// allocated at the first read and left uninitialised: a fill touches only
// the pages it writes.
class HeldBlock {
 public:
  static constexpr int64_t kStep = 1024;
  static constexpr size_t kBytes = 2 * kStep;  // held by one fill

  HeldBlock() = default;

  // What `read_at(file, position, buffer, count)` returns, with the same
  // bytes in `buffer`.  Every call on one HeldBlock must pass the same
  // open file.
  int64_t read(const FileHandle& file, int64_t position, void* buffer,
               size_t count);

 private:
  // The bytes of the block that answer a read of `count` at `position`:
  // how many it delivers (count, or fewer at the file's end), or -1 when it
  // cannot answer.
  int64_t answerable(int64_t position, size_t count) const;

  std::unique_ptr<char[]> bytes_;  // kBytes bytes once filled
  int64_t start_ = 0;     // the file position of bytes_[0]
  int64_t held_ = 0;      // bytes held: bytes_[0, held_)
  bool to_end_ = false;   // they run to the end of the file
};

}  // namespace talven

#endif  // TALVEN_PLATFORM_FILE_H_
