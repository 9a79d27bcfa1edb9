// One source of the licence dump: a directory of unpacked files, or the
// zip as it is downloaded (l_amat.zip, l_am_mon.zip, ...).
//
// A source holds HD.dat, AM.dat and EN.dat (and other files the import does
// not read).  Names are matched without regard to case; a source in which
// two entries differ only in case, or in which a file's name is taken by a
// directory, is ambiguous and refused, naming the entries.
#ifndef TALVEN_TOOLS_ULS_DUMP_SOURCE_H_
#define TALVEN_TOOLS_ULS_DUMP_SOURCE_H_

#include <array>
#include <memory>
#include <string>

#include "io/byte_source.h"
#include "io/zip_archive.h"

namespace talven::tools {

// The files of a dump that make a callbook.
enum class DumpFile { kHd = 0, kAm = 1, kEn = 2 };
inline constexpr std::array<DumpFile, 3> kDumpFiles = {DumpFile::kHd, DumpFile::kAm,
                                                       DumpFile::kEn};
// "HD.dat", "AM.dat", "EN.dat".
const char* dump_file_name(DumpFile file);

class DumpSource {
 public:
  // Opens `path`: a directory, or a zip file.  Returns false with `error`
  // set when it is neither, cannot be read, lacks one of the three files,
  // or is ambiguous.
  bool open(const std::string& path, std::string* error);

  // The name of a file in messages: "DIR/HD.dat" or "l_amat.zip:HD.dat",
  // with the entry's own spelling.
  const std::string& label(DumpFile file) const {
    return labels_[static_cast<size_t>(file)];
  }

  // Streams a file from its start (each call opens it afresh).  Returns
  // nullptr with `error` set when it cannot be read.
  std::unique_ptr<ByteSource> stream(DumpFile file, std::string* error);

 private:
  std::string path_;
  bool zip_ = false;
  ZipArchive archive_;
  std::array<std::string, 3> names_;   // entry or file names, as spelt
  std::array<size_t, 3> entries_{};    // zip entry numbers
  std::array<std::string, 3> labels_;
};

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_ULS_DUMP_SOURCE_H_
