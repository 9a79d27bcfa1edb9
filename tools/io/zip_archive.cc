#include "io/zip_archive.h"

#include <cerrno>
#include <cstring>

#include "system/words.h"

#ifdef TALVEN_HAVE_LIBZIP
#include <zip.h>
#endif

namespace talven::tools {

const char* zip_support_hint() { return system_words().zip_hint; }

bool starts_like_zip(System& system, int fd) {
  char magic[4] = {};
  size_t got = 0;
  // Each pass reads at least one byte or ends the loop.
  while (got < sizeof magic) {
    const int64_t n = system.read_at(fd, got, magic + got, sizeof magic - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got == 4 && magic[0] == 'P' && magic[1] == 'K' &&
         ((magic[2] == 3 && magic[3] == 4) || (magic[2] == 5 && magic[3] == 6));
}

bool looks_like_zip(System& system, const std::string& path) {
  const Descriptor fd = system.open_to_read(path, Follow::kYes);
  return fd.is_open() && starts_like_zip(system, fd.get());
}

#ifdef TALVEN_HAVE_LIBZIP

bool zip_support() { return true; }

struct ZipArchive::Impl {
  zip_t* zip = nullptr;
  ~Impl() {
    if (zip != nullptr) zip_discard(zip);
  }
};

namespace {

class ZipEntrySource : public ByteSource {
 public:
  ZipEntrySource(zip_file_t* file, int64_t size, std::string name)
      : file_(file), size_(size), name_(std::move(name)) {}
  ~ZipEntrySource() override { zip_fclose(file_); }

  int64_t read(char* buffer, size_t count) override {
    const zip_int64_t got = zip_fread(file_, buffer, count);
    if (got < 0) {
      error_ = name_ + ": " + zip_file_strerror(file_);
      return -1;
    }
    return got;
  }
  int64_t size() const override { return size_; }

 private:
  zip_file_t* file_;
  int64_t size_;
  std::string name_;
};

}  // namespace

ZipArchive::ZipArchive() : impl_(std::make_unique<Impl>()) {}
ZipArchive::~ZipArchive() = default;

bool ZipArchive::open(System& system, const std::string& path, std::string* error) {
  // Through the system's open, which takes the tool's names as the system
  // writes them (UTF-16 on Windows), never libzip's own of a byte string.
  Descriptor fd = system.open_to_read(path, Follow::kYes);
  if (!fd.is_open()) {
    path_ = path;
    *error = path + ": cannot be opened: " + error_text(errno);
    return false;
  }
  return open_descriptor(std::move(fd), path, error);
}

bool ZipArchive::open_descriptor(Descriptor fd, const std::string& path, std::string* error) {
  path_ = path;
  int code = 0;
  impl_->zip = zip_fdopen(fd.get(), ZIP_CHECKCONS, &code);
  if (impl_->zip != nullptr) fd.release();  // the archive closes it now
  return take_opened(code, error);
}

bool ZipArchive::take_opened(int code, std::string* error) {
  const std::string& path = path_;
  if (impl_->zip == nullptr) {
    zip_error_t why;
    zip_error_init_with_code(&why, code);
    *error = path + ": not a readable zip archive (" + zip_error_strerror(&why) + ")";
    zip_error_fini(&why);
    return false;
  }
  const zip_int64_t count = zip_get_num_entries(impl_->zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(impl_->zip, static_cast<zip_uint64_t>(i), 0);
    names_.emplace_back(name != nullptr ? name : "");
  }
  return true;
}

std::unique_ptr<ByteSource> ZipArchive::open_entry(size_t index, std::string* error) {
  const std::string label = path_ + ":" + names_.at(index);
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(impl_->zip, index, 0, &st) != 0) {
    *error = label + ": " + zip_strerror(impl_->zip);
    return nullptr;
  }
  zip_file_t* file = zip_fopen_index(impl_->zip, index, 0);
  if (file == nullptr) {
    *error = label + ": " + zip_strerror(impl_->zip);
    return nullptr;
  }
  const int64_t size = (st.valid & ZIP_STAT_SIZE) ? static_cast<int64_t>(st.size) : 0;
  return std::make_unique<ZipEntrySource>(file, size, label);
}

bool ZipArchive::verify(std::string* error) {
  std::vector<char> buffer(1 << 16);
  for (size_t i = 0; i < names_.size(); ++i) {
    std::unique_ptr<ByteSource> entry = open_entry(i, error);
    if (!entry) return false;
    int64_t got;
    while ((got = entry->read(buffer.data(), buffer.size())) > 0) {
    }
    if (got < 0) {
      *error = entry->error();
      return false;
    }
  }
  return true;
}

#else  // no libzip

bool zip_support() { return false; }

struct ZipArchive::Impl {};

ZipArchive::ZipArchive() : impl_(std::make_unique<Impl>()) {}
ZipArchive::~ZipArchive() = default;

bool ZipArchive::open(System&, const std::string& path, std::string* error) {
  path_ = path;
  *error = path + ": " + zip_support_hint();
  return false;
}

bool ZipArchive::open_descriptor(Descriptor fd, const std::string& path, std::string* error) {
  fd.reset();
  path_ = path;
  *error = path + ": " + zip_support_hint();
  return false;
}

std::unique_ptr<ByteSource> ZipArchive::open_entry(size_t, std::string* error) {
  *error = path_ + ": " + zip_support_hint();
  return nullptr;
}

bool ZipArchive::verify(std::string* error) {
  *error = path_ + ": " + zip_support_hint();
  return false;
}

#endif

}  // namespace talven::tools
