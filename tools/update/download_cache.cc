#include "update/download_cache.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "base/decimal.h"
#include "commit/lock.h"
#include "commit/pending_files.h"
#include "commit/sync.h"
#include "io/byte_source.h"
#include "io/line_reader.h"
#include "io/progress.h"
#include "io/zip_archive.h"
#include "records/record_file.h"

namespace talven::tools {

namespace {

namespace fs = std::filesystem;

// The size of the regular file `path`; -1 when there is none.
int64_t file_size(const std::string& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return -1;
  const uintmax_t size = fs::file_size(path, ec);
  return ec ? -1 : static_cast<int64_t>(size);
}

// Writes `text` beside `path` and renames it into place, synced.
bool write_small_file(const std::string& path, const std::string& text, std::string* error) {
  PendingFiles files;
  PendingFile* file = files.open(path, error);
  if (file == nullptr) return false;
  PendingFiles::write(*file, text);
  std::vector<std::string> errors;
  if (files.commit(errors)) return true;
  *error = errors.empty() ? "cannot write " + path : errors.front();
  return false;
}

// A value as one line: line ends and other control bytes become spaces.
std::string one_line(std::string_view value) {
  std::string line(value);
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return line;
}

// A record of the cache is short, but a line of `applied` names a whole
// week of files with their ETags, dates and sizes, several times the line
// of a record file.
constexpr size_t kMaxCacheLine = size_t{1} << 16;

// The lines `reader` gives; none when it stops before the end.
std::vector<std::string> lines_of(LineReader& reader) {
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.next(line)) lines.emplace_back(line);
  if (reader.failed() || reader.too_long()) return {};
  return lines;
}

// The lines of the small file `path`; none when it cannot be read.
std::vector<std::string> file_lines(const std::string& path) {
  LineReader reader(kMaxCacheLine);
  std::string error;
  if (!reader.open(path, &error)) return {};
  return lines_of(reader);
}

std::vector<std::string> text_lines(std::string_view text) {
  LineReader reader(kMaxCacheLine);
  reader.open(text_source(std::string(text)));
  return lines_of(reader);
}

std::optional<FileStamp> stamp_of(const std::vector<std::string>& lines) {
  FileStamp stamp;
  bool have_url = false;
  for (const std::string_view line : lines) {
    const size_t space = line.find(' ');
    if (space == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, space);
    const std::string_view value = line.substr(space + 1);
    if (key == "url") {
      stamp.url = std::string(value);
      have_url = !value.empty();
    } else if (key == "etag") {
      stamp.etag = std::string(value);
    } else if (key == "last-modified") {
      stamp.last_modified = std::string(value);
    } else if (key == "modified") {
      stamp.modified = parse_count(value);
    } else if (key == "size") {
      stamp.size = parse_count(value);
    }
  }
  if (!have_url) return std::nullopt;
  return stamp;
}

std::map<std::string, std::string> books_of(const std::vector<std::string>& lines) {
  std::map<std::string, std::string> books;
  for (const std::string_view line : lines) {
    const size_t tab = line.find('\t');
    if (tab != std::string_view::npos) {
      books[std::string(line.substr(0, tab))] = std::string(line.substr(tab + 1));
    }
  }
  return books;
}

std::optional<FileStamp> read_info(const std::string& path) { return stamp_of(file_lines(path)); }

// What If-Range may name to resume `stamp`: a strong ETag, else the
// Last-Modified text; empty when neither can.
std::string resume_validator(const FileStamp& stamp) {
  if (!stamp.etag.empty() && !stamp.etag.starts_with("W/")) return stamp.etag;
  return stamp.last_modified;
}

std::string errno_text() { return std::strerror(errno); }

}  // namespace

bool same_version(const FileStamp& a, const FileStamp& b) {
  if (!a.etag.empty() && !b.etag.empty()) return a.etag == b.etag;
  if (a.last_modified.empty() || b.last_modified.empty()) return false;
  return a.last_modified == b.last_modified &&
         (a.size < 0 || b.size < 0 || a.size == b.size);
}

std::string info_text(const FileStamp& stamp) {
  return "url " + one_line(stamp.url) + "\netag " + one_line(stamp.etag) +
         "\nlast-modified " + one_line(stamp.last_modified) +
         "\nmodified " + std::to_string(stamp.modified) +
         "\nsize " + std::to_string(stamp.size) + "\n";
}

std::optional<FileStamp> parse_info(std::string_view text) { return stamp_of(text_lines(text)); }

std::string applied_text(const std::map<std::string, std::string>& books) {
  std::string text;
  for (const auto& [name, line] : books) text += name + "\t" + one_line(line) + "\n";
  return text;
}

std::map<std::string, std::string> parse_applied(std::string_view text) {
  return books_of(text_lines(text));
}

DownloadCache::DownloadCache(std::string dir) : dir_(std::move(dir)) {}

DownloadCache::~DownloadCache() = default;

bool DownloadCache::lock(std::string* error) {
  if (lock_.held()) return true;
  std::error_code ec;
  fs::create_directories(dir_, ec);
  if (ec) {
    *error = "cannot make the directory " + dir_ + ": " + ec.message();
    return false;
  }
  const std::string lock_path = dir_ + "/.lock";
  switch (lock_.lock_file(lock_path, error)) {
    case Lock::Taken::kHeld: return true;
    case Lock::Taken::kBusy:
      *error = "another update of this installation is running (it holds " + lock_path + ")";
      return false;
    case Lock::Taken::kFailed: break;
  }
  return false;
}

std::string DownloadCache::path(std::string_view name) const {
  return dir_ + "/" + std::string(name);
}

std::optional<FileStamp> DownloadCache::held(std::string_view name) const {
  const std::string file = path(name);
  std::optional<FileStamp> stamp = read_info(file + ".info");
  if (!stamp || stamp->size < 0 || file_size(file) != stamp->size) return std::nullopt;
  return stamp;
}

Download DownloadCache::download(HttpClient& http, const std::string& name,
                                 const FileStamp& remote, Progress& progress) {
  Download result;
  const std::string final_path = path(name);
  const std::string part = path("." + name + ".part");
  const std::string part_info = part + ".info";
  const std::optional<FileStamp> old = held(name);
  const std::string kept_note = old ? "the copy held before is kept" : "no copy is held";

  HttpRequest request;
  request.url = remote.url;
  if (old) {
    request.if_none_match = old->etag;
    request.if_modified_since = old->last_modified;
  }
  // A part of the same version is resumed; any other part, and one that
  // is already as long as the file (a run ended before its rename), is
  // fetched anew.
  const std::optional<FileStamp> part_stamp = read_info(part_info);
  int64_t part_size = file_size(part);
  if (part_size > 0 && part_stamp && same_version(*part_stamp, remote) &&
      (remote.size < 0 || part_size < remote.size) && !resume_validator(*part_stamp).empty()) {
    request.range_from = part_size;
    request.if_range = resume_validator(*part_stamp);
  } else {
    std::remove(part.c_str());
    std::remove(part_info.c_str());
    part_size = 0;
  }

  std::FILE* out = nullptr;
  std::string sink_error;
  FileStamp got;
  bool resumed = false;
  int64_t written = part_size;  // bytes of the file in the part
  const BodySink sink = [&](const HttpHead& head, std::string_view bytes) {
    if (out == nullptr) {
      got = FileStamp{remote.url, head.etag, head.last_modified, head.modified, head.length};
      if (head.status == 206) {
        if (head.range_start != part_size) {
          sink_error = "the server sent the rest from byte " + std::to_string(head.range_start) +
                       ", not from byte " + std::to_string(part_size);
          return false;
        }
        resumed = true;
        out = std::fopen(part.c_str(), "ab");
      } else {
        // The whole file (the server may ignore a range asked for): the
        // part starts afresh, with the version it is of.
        written = 0;
        std::remove(part.c_str());
        if (!write_small_file(part_info, info_text(got), &sink_error)) return false;
        out = std::fopen(part.c_str(), "wb");
      }
      if (out == nullptr) {
        sink_error = "cannot write " + part + ": " + errno_text();
        return false;
      }
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
      sink_error = "cannot write " + part + ": " + errno_text();
      return false;
    }
    written += static_cast<int64_t>(bytes.size());
    progress.update(written, got.size);
    return true;
  };
  const HttpResult answer = http.fetch(request, sink);
  result.bytes = answer.body_bytes;
  if (out != nullptr) {
    std::string why;
    const bool synced = sync_stream(out, part, &why);
    const bool closed = std::fclose(out) == 0;
    if (!closed && synced) why = "cannot write " + part + ": " + errno_text();
    if ((!synced || !closed) && sink_error.empty()) sink_error = why;
  }

  const std::string& label = remote.url;
  if (!answer.ok || !sink_error.empty()) {
    result.error = (sink_error.empty() ? answer.error : label + ": " + sink_error) + "; ";
    const int64_t have = file_size(part);
    // 416: the server has no bytes past the part, which is of no use then.
    if (have > 0 && file_size(part_info) > 0 && sink_error.empty() &&
        answer.head.status != 416) {
      result.error += std::to_string(have) + " bytes are kept in " + part +
                      " for the next update to resume; ";
    } else {
      std::remove(part.c_str());
      std::remove(part_info.c_str());
    }
    result.error += kept_note;
    return result;
  }
  if (answer.head.status == 304) {
    if (!old) {
      result.error = label + ": the server answered \"not modified\" for a file not held";
      return result;
    }
    result.ok = true;
    result.how = Download::How::kHeld;
    result.stamp = *old;
    return result;
  }
  const int64_t size = file_size(part);
  if (size <= 0) {
    std::remove(part_info.c_str());
    result.error = label + ": the server sent an empty file; " + kept_note;
    return result;
  }
  got.size = size;

  ZipArchive archive;
  std::string why;
  if (!archive.open(part, &why) || !archive.verify(&why)) {
    std::remove(part.c_str());
    std::remove(part_info.c_str());
    result.error = label + ": the file that came is not a sound zip archive (" + why +
                   "), so it was removed; " + kept_note;
    return result;
  }
  if (std::rename(part.c_str(), final_path.c_str()) != 0) {
    result.error = "cannot rename " + part + " to " + final_path + ": " + errno_text() +
                   "; " + kept_note;
    return result;
  }
  if (!write_small_file(final_path + ".info", info_text(got), &why)) {
    // The file is in place but its info is not: it is fetched again next
    // time.
    result.error = why;
    return result;
  }
  std::remove(part_info.c_str());
  if (!sync_directory(dir_, &why)) {
    // The file is whole and in place; the next update finds it held (or,
    // should the rename not last a crash, fetches it again).
    result.error = why;
    return result;
  }
  result.ok = true;
  result.how = resumed ? Download::How::kResumed : Download::How::kFetched;
  result.stamp = got;
  return result;
}

std::map<std::string, std::string> DownloadCache::applied() const {
  return books_of(file_lines(path("applied")));
}

bool DownloadCache::record_applied(const std::string& book, const std::string& signature,
                                   std::string* error) {
  std::map<std::string, std::string> books = applied();
  books[book] = signature;
  return write_small_file(path("applied"), applied_text(books), error);
}

}  // namespace talven::tools
