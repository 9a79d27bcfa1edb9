#include "platform/file.h"

#include <cstring>

namespace talven {

// The handles' moves; opening, closing and reading are the system's
// (file_posix.cc, file_windows.cc).

FileHandle::FileHandle(FileHandle&& other) noexcept
    : handle_(other.handle_), size_(other.size_) {
  other.handle_ = kNoHandle;
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.handle_;
    size_ = other.size_;
    other.handle_ = kNoHandle;
  }
  return *this;
}

DirHandle::DirHandle(DirHandle&& other) noexcept : handle_(other.handle_) {
  other.handle_ = kNoHandle;
}

DirHandle& DirHandle::operator=(DirHandle&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.handle_;
    other.handle_ = kNoHandle;
  }
  return *this;
}

DirHandle::~DirHandle() { close(); }

int64_t HeldBlock::answerable(int64_t position, size_t count) const {
  if (bytes_ == nullptr || position < start_ || count > kBytes) return -1;
  const int64_t end = start_ + held_;
  const int64_t wanted = static_cast<int64_t>(count);
  if (position <= end - wanted) return wanted;
  // A read that runs past the held bytes stops where the file ends.
  if (!to_end_) return -1;
  return position < end ? end - position : 0;
}

int64_t HeldBlock::read(const FileHandle& file, int64_t position,
                        void* buffer, size_t count) {
  int64_t got = answerable(position, count);
  if (got < 0 && position >= 0 && file.is_open() &&
      count <= static_cast<size_t>(kStep)) {
    if (bytes_ == nullptr) bytes_ = std::make_unique_for_overwrite<char[]>(kBytes);
    start_ = position - position % kStep;
    const int64_t filled = read_at(file, start_, bytes_.get(), kBytes);
    held_ = filled > 0 ? filled : 0;
    // A failed fill holds nothing, and the read below goes to the file.
    // The held bytes run to the end only when the fill came back short
    // where the file ended when it was opened.
    to_end_ = filled >= 0 && filled < static_cast<int64_t>(kBytes) &&
              start_ + filled == file.length();
    got = answerable(position, count);
  }
  if (got < 0) return read_at(file, position, buffer, count);
  if (got > 0) {
    std::memcpy(buffer, bytes_.get() + (position - start_),
                static_cast<size_t>(got));
  }
  return got;
}

}  // namespace talven
