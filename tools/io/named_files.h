// Files an import asks for by name, in a directory or in a zip archive.
//
// The public dumps and lists come as zip files, and a user may unpack one
// and give the directory instead; either way the import names the files
// it reads.  Names are matched without regard to ASCII case, at the top
// level only: an entry in a folder of the zip, or a file in a
// subdirectory, is not one of them.  A source in which two entries match
// one name (they differ only in case), or in which the name is taken by a
// directory, is ambiguous and refused, naming the entries, so an import
// never reads a file the user did not mean.
#ifndef TALVEN_TOOLS_IO_NAMED_FILES_H_
#define TALVEN_TOOLS_IO_NAMED_FILES_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "io/byte_source.h"
#include "io/zip_archive.h"
#include "system/system.h"

namespace talven::tools {

// Opens a source's file where the caller holds it (a download of the
// installation's cache, opened relative to the cache and never through a
// link): returns the open file, or a closed descriptor with `error` set.
// Empty: the source is opened by its path.
using SourceOpener = std::function<Descriptor(const std::string& path, std::string* error)>;

class NamedFiles {
 public:
  // Opens `path`, a directory or a zip file (recognised by its first
  // bytes), and finds each of `names` in it.  Returns false with `error`
  // set ("PATH: ...") when it does not exist ("PATH: does not exist"), is
  // neither, cannot be read (a zip in a build without zip support
  // included), lacks one of the names, or is ambiguous.
  // Every call goes to `system`, which must outlive the object.
  bool open(System& system, const std::string& path, const std::vector<std::string>& names,
            std::string* error);

  // As `open`, but a name the source does not hold is no error: `found`
  // tells which are there.  Returns false with `error` set when `path` is
  // neither a directory nor a zip file, cannot be read, or is ambiguous.
  bool open_present(System& system, const std::string& path,
                    const std::vector<std::string>& names, std::string* error);

  // Before `open`: the source is a zip opened by `opener` (a directory is
  // none then), not by its path.
  void open_with(SourceOpener opener) { opener_ = std::move(opener); }

  // True when file i is in the source (always, after `open` succeeded).
  bool found(size_t i) const { return !files_[i].label.empty(); }

  // True when the source is a zip file, false for a directory.
  bool is_zip() const { return zip_; }

  // The name of file i (the place of its name in `names`) in messages:
  // "DIR/HD.dat" or "l_amat.zip:HD.dat", with the entry's own spelling;
  // "" for a file not found.  Valid as long as the object.
  const std::string& label(size_t i) const { return files_[i].label; }

  // Streams file i from its start (each call opens it afresh).  Returns
  // nullptr with `error` set when it cannot be read.  The stream must not
  // outlive the object.
  std::unique_ptr<ByteSource> stream(size_t i, std::string* error);

 private:
  struct File {
    std::string label;
    size_t entry = 0;  // the zip entry's number
  };
  bool open_source(const std::string& path, const std::vector<std::string>& names,
                   std::string* error);
  bool find_in_directory(const std::string& path, const std::vector<std::string>& names,
                         std::string* error);
  bool find_in_zip(const std::string& path, const std::vector<std::string>& names,
                   std::string* error, Descriptor opened = Descriptor());

  System* system_ = nullptr;
  SourceOpener opener_;
  bool zip_ = false;
  bool all_needed_ = true;  // a name not found is an error
  ZipArchive archive_;
  std::vector<File> files_;  // by the place of the name in `names`
};

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_IO_NAMED_FILES_H_
