#include "book/floors.h"

#include <cerrno>
#include <memory>
#include <vector>

#include "base/text.h"
#include "io/byte_source.h"

namespace talven::tools {

bool past_floor(int64_t bad, int64_t total) {
  return bad > 10 && bad * 100 > total;
}

void tally_refusals(const std::vector<FileTally>& files, std::vector<Refusal>& refusals) {
  for (const FileTally& file : files) {
    const int64_t good = file.lines - file.malformed;
    if (file.needs_lines && good <= 0) {
      refusals.push_back({Refusal::Kind::kMalformed,
                          file.name + ": no well-formed line in " + with_commas(file.lines) +
                              " lines; the file is empty or not in the published "
                              "layout, so it would empty the book (get the file again)"});
    } else if (past_floor(file.malformed, file.lines)) {
      refusals.push_back({Refusal::Kind::kMalformed,
                          file.name + ": " + with_commas(file.malformed) + " of " +
                              with_commas(file.lines) +
                              " lines are malformed, more than 1 %; the file is "
                              "damaged or cut short (get the file again)"});
    }
  }
}

std::optional<int64_t> records_in_book(System& system, const std::string& path,
                                       const Owner& owner, std::string* error) {
  Descriptor fd = open_installation_file(system, path, owner, error);
  if (!fd.is_open()) {
    if (errno == ENOENT) return 0;
    return std::nullopt;
  }
  std::unique_ptr<ByteSource> book = descriptor_source(system, std::move(fd), path);
  std::vector<char> buffer(1 << 20);
  int64_t records = 0;
  char last = '\n';
  int64_t got;
  while ((got = book->read(buffer.data(), buffer.size())) > 0) {
    for (int64_t i = 0; i < got; ++i) {
      // A line feed ends a record unless the line was empty.
      if (buffer[static_cast<size_t>(i)] == '\n' && last != '\n') ++records;
      last = buffer[static_cast<size_t>(i)];
    }
  }
  if (got < 0) {
    *error = book->error();
    return std::nullopt;
  }
  if (last != '\n') ++records;
  return records;
}

std::optional<Refusal> shrink_refusal(const std::string& path, int64_t old_records,
                                      int64_t new_records, bool allow_shrink) {
  if (allow_shrink || old_records == 0 || new_records * 10 >= old_records * 9) {
    return std::nullopt;
  }
  return Refusal{Refusal::Kind::kShrink,
                 path + ": the new book would hold " + with_commas(new_records) +
                     " records, fewer than 90 % of the " + with_commas(old_records) +
                     " it replaces, so the input looks cut short; nothing was written",
                 Override::kAllowShrink};
}

}  // namespace talven::tools
