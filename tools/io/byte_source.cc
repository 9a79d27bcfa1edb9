#include "io/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "io/descriptor.h"

namespace talven::tools {

namespace {

class FileSource : public ByteSource {
 public:
  FileSource(Descriptor fd, int64_t size, std::string path)
      : fd_(std::move(fd)), size_(size), path_(std::move(path)) {}

  int64_t read(char* buffer, size_t count) override {
    for (;;) {
      const ssize_t got = ::read(fd_.get(), buffer, count);
      if (got >= 0) return got;
      if (errno == EINTR) continue;
      error_ = path_ + ": " + std::strerror(errno);
      return -1;
    }
  }
  int64_t size() const override { return size_; }

 private:
  Descriptor fd_;
  int64_t size_;
  std::string path_;
};

class TextSource : public ByteSource {
 public:
  explicit TextSource(std::string text) : text_(std::move(text)) {}

  int64_t read(char* buffer, size_t count) override {
    const size_t got = std::min(count, text_.size() - at_);
    std::memcpy(buffer, text_.data() + at_, got);
    at_ += got;
    return static_cast<int64_t>(got);
  }
  int64_t size() const override { return static_cast<int64_t>(text_.size()); }

 private:
  std::string text_;
  size_t at_ = 0;  // bytes read so far
};

}  // namespace

std::unique_ptr<ByteSource> text_source(std::string text) {
  return std::make_unique<TextSource>(std::move(text));
}

std::unique_ptr<ByteSource> open_file_source(const std::string& path,
                                             std::string* error) {
  Descriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.is_open()) {
    *error = path + ": " + (errno == ENOENT ? "does not exist" : std::strerror(errno));
    return nullptr;
  }
  struct stat st;
  if (fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) {
    *error = path + ": a directory, not a file";
    return nullptr;
  }
  // A device or a pipe is read like a file (/dev/null is an empty one); its
  // size is not known beforehand.
  const int64_t size = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
  return std::make_unique<FileSource>(std::move(fd), size, path);
}

}  // namespace talven::tools
