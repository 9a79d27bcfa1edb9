#include "io/byte_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace talven::tools {

namespace {

class FileSource : public ByteSource {
 public:
  FileSource(System& system, Descriptor fd, int64_t size, std::string path)
      : system_(system), fd_(std::move(fd)), size_(size), path_(std::move(path)) {}

  int64_t read(char* buffer, size_t count) override {
    const int64_t got = system_.read(fd_.get(), buffer, count);
    if (got >= 0) return got;
    error_ = path_ + ": " + error_text(errno);
    return -1;
  }
  int64_t size() const override { return size_; }

 private:
  System& system_;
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

std::unique_ptr<ByteSource> open_file_source(System& system, const std::string& path,
                                             std::string* error) {
  Descriptor fd = system.open_to_read(path, Follow::kYes);
  if (!fd.is_open()) {
    *error = path + ": " + (errno == ENOENT ? "does not exist" : error_text(errno));
    return nullptr;
  }
  FileStatus st;
  if (!system.status_of(fd.get(), &st) || st.is_directory()) {
    *error = path + ": a directory, not a file";
    return nullptr;
  }
  return descriptor_source(system, std::move(fd), path);
}

std::unique_ptr<ByteSource> descriptor_source(System& system, Descriptor fd,
                                              const std::string& path) {
  FileStatus st;
  system.status_of(fd.get(), &st);
  // A device or a pipe is read like a file (/dev/null is an empty one); its
  // size is not known beforehand.
  const int64_t size = st.is_file() ? st.size : 0;
  return std::make_unique<FileSource>(system, std::move(fd), size, path);
}

}  // namespace talven::tools
