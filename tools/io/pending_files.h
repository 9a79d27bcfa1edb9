// Files written beside their final place and renamed into it.
//
// A build writes each book, index and WP file to a temporary file in the
// directory of its final path and renames all of them into place only after
// every one is complete and flushed to the disk.  A refused build, a write
// error or an interrupt (SIGINT, SIGTERM, SIGHUP) removes the temporary
// files, so the installation keeps its old files, never half-written ones.
#ifndef TALVEN_TOOLS_IO_PENDING_FILES_H_
#define TALVEN_TOOLS_IO_PENDING_FILES_H_

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace talven::tools {

struct PendingFile {
  std::string final_path;  // where the file goes
  std::string temp_path;   // where it is written meanwhile
  std::FILE* stream = nullptr;
  bool failed = false;     // a write failed; `error` says why
  std::string error;
};

// A set of files that are renamed into place together.
class PendingFiles {
 public:
  PendingFiles() = default;
  PendingFiles(const PendingFiles&) = delete;
  PendingFiles& operator=(const PendingFiles&) = delete;
  // Removes the temporary files of a set that was not committed.
  ~PendingFiles();

  // Makes the parent directory when missing and opens a temporary file
  // beside `final_path`.  Returns the file, or nullptr with `error` set.
  PendingFile* open(const std::string& final_path, std::string* error);

  // Appends bytes; a failure is remembered in the file and reported by
  // `commit`.
  static void write(PendingFile& file, std::string_view bytes);

  // Flushes, syncs and closes every file, then renames each into place.
  // Returns true, or false with one message per failure in `errors`, in
  // which case the temporary files are removed and, as far as no rename has
  // happened yet, nothing has changed.
  bool commit(std::vector<std::string>& errors);

 private:
  std::vector<std::unique_ptr<PendingFile>> files_;
  void discard();
};

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_IO_PENDING_FILES_H_
