#include "update/download_cache.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/decimal.h"
#include "system/held_directory.h"
#include "system/lock.h"
#include "system/owner.h"
#include "system/sync.h"
#include "system/paths.h"
#include "system/temporaries.h"
#include "io/byte_source.h"
#include "io/line_reader.h"
#include "io/progress.h"
#include "io/zip_archive.h"
#include "platform/path.h"
#include "records/record_file.h"

namespace talven::tools {

namespace {


// A value as one line: line ends and other control bytes become spaces.
std::string one_line(std::string_view value) {
  std::string line(value);
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return line;
}

// A record of the cache is short, but a line of `last-update` holds a
// message, which may be longer than the line of a record file.
constexpr size_t kMaxCacheLine = size_t{1} << 16;

// The lines `reader` gives; none when it stops before the end.
std::vector<std::string> lines_of(LineReader& reader) {
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.next(line)) lines.emplace_back(line);
  if (reader.failed() || reader.too_long()) return {};
  return lines;
}

// The most a record of the cache is read of: far more than any holds, so
// that a file planted there cannot fill the memory.
constexpr size_t kMaxRecordBytes = size_t{1} << 20;

// The text of the small file `name` of `dir`; empty when it cannot be
// read (a link is not), is missing or is larger than any record.
std::string record_text(const HeldDirectory& dir, std::string_view name) {
  return dir.read_small(name, kMaxRecordBytes).value_or("");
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


// What If-Range may name to resume `stamp`: a strong ETag, else the
// Last-Modified text; empty when neither can.
std::string resume_validator(const FileStamp& stamp) {
  if (!stamp.etag.empty() && !stamp.etag.starts_with("W/")) return stamp.etag;
  return stamp.last_modified;
}

std::string errno_text() { return error_text(errno); }

}  // namespace

std::string path_in(const std::string& dir, std::string_view name) {
  return joined(dir, std::string(name));
}

bool in_the_future(int64_t modified, int64_t now) {
  return now >= 0 && modified > now && modified - now > kDateSkewSeconds;
}

FileStamp without_future_date(FileStamp stamp, int64_t now, std::string* dropped) {
  if (dropped != nullptr) dropped->clear();
  if (!in_the_future(stamp.modified, now)) return stamp;
  if (dropped != nullptr) *dropped = stamp.last_modified;
  stamp.last_modified.clear();
  stamp.modified = -1;
  return stamp;
}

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

DownloadCache::DownloadCache(System& system, std::string dir, int64_t now)
    : system_(system), dir_(std::move(dir)), now_(now) {}

DownloadCache::~DownloadCache() = default;

namespace {

// What a killed run can leave in the cache besides the stale temporaries:
// the info of a part that is gone (a run stopped between the two), and the
// second names of replaced records an earlier talven-book kept while it
// switched them.
bool is_leftover(const HeldDirectory& dir, const std::string& name) {
  if (name.starts_with(".") && name.ends_with(".part.info")) {
    return dir.entry(name.substr(0, name.size() - 5)).kind == HeldDirectory::Entry::Kind::kMissing;
  }
  return name.starts_with(".") && name.ends_with(".previous") &&
         dir.entry(name).kind == HeldDirectory::Entry::Kind::kFile;
}

}  // namespace

bool DownloadCache::lock(std::string* error) {
  if (lock_.held()) return true;
  const Owner owner = owner_.value_or(installation_owner(system_, parent_path(dir_)));
  if (!directory_.open(system_, dir_, owner, HeldDirectory::Use::kWrite, error)) return false;
  read_only_ = false;
  const std::string lock_path = directory_.path_of(".lock");
  switch (lock_.lock_open_file(system_, directory_.open_lock(".lock", error), lock_path,
                               error)) {
    case Lock::Taken::kHeld: break;
    case Lock::Taken::kBusy:
      *error = "another update of this installation is running (it holds " + lock_path + ")";
      return false;
    case Lock::Taken::kFailed: return false;
  }
  // What killed runs left; the lock is this run's, so no other run is
  // writing here.
  remove_stale_temporaries(system_, dir_);
  for (const std::string& name : directory_.names()) {
    std::string why;
    if (is_leftover(directory_, name)) directory_.remove(name, &why);
  }
  return true;
}

const HeldDirectory* DownloadCache::directory() const {
  if (!directory_.is_open()) {
    std::string error;
    if (!directory_.open(system_, dir_, running_user(system_), HeldDirectory::Use::kRead,
                         &error)) {
      return nullptr;
    }
  }
  return &directory_;
}

std::string DownloadCache::path(std::string_view name) const {
  // '/' after the directory, on Windows too: the imports tell a dump from
  // a daily file by the name after the last '/'.
  return dir_ + "/" + std::string(name);
}

std::optional<FileStamp> DownloadCache::held(std::string_view name) const {
  const HeldDirectory* dir = directory();
  if (dir == nullptr) return std::nullopt;
  std::optional<FileStamp> stamp = parse_info(record_text(*dir, std::string(name) + ".info"));
  if (stamp) stamp = without_future_date(*stamp, now_);
  const HeldDirectory::Entry file = dir->entry(name);
  if (!stamp || stamp->size < 0 || file.kind != HeldDirectory::Entry::Kind::kFile ||
      file.size != stamp->size) {
    return std::nullopt;
  }
  return stamp;
}

std::optional<FileStamp> DownloadCache::sound(std::string_view name) const {
  std::optional<FileStamp> stamp = held(name);
  const HeldDirectory* dir = directory();
  if (!stamp || dir == nullptr) return std::nullopt;
  // A held copy is read through once a run: one damaged since it came (the
  // disk, a hand) is dropped, and fetched anew instead of being answered
  // "not modified" for ever.
  const std::string key(name);
  auto checked = checked_.find(key);
  if (checked == checked_.end()) {
    std::string why;
    std::string error;
    bool sound = false;
    {
      // Closed before anything else is done with the file: Windows removes
      // or renames no file that is open.
      ZipArchive archive;
      Descriptor fd = dir->open_to_read(name, &error);
      sound = fd.is_open() && archive.open_descriptor(std::move(fd), path(name), &why) &&
              archive.verify(&why);
    }
    checked = checked_.emplace(key, sound ? "" : (why.empty() ? error : why)).first;
    if (!sound && !read_only_) {
      std::string removed;
      dir->remove(name, &removed);
      dir->remove(key + ".info", &removed);
      notes_.push_back(path(name) + " failed its check (" + checked->second +
                       "), so it was removed and is fetched anew");
    }
  }
  if (!checked->second.empty()) return std::nullopt;
  return stamp;
}

Download DownloadCache::download(HttpClient& http, const std::string& name,
                                 const FileStamp& remote, Progress& progress) {
  Download result;
  const HeldDirectory& dir = directory_;
  const std::string info = name + ".info";
  const std::string part = "." + name + ".part";
  const std::string part_info = part + ".info";
  const std::string part_path = dir.path_of(part);
  // A link where the cache keeps a file of this download is none of the
  // tool's: it is refused, by name, before anything is asked or written.
  for (const std::string& entry : {name, info, part, part_info}) {
    if (dir.entry(entry).kind == HeldDirectory::Entry::Kind::kLink) {
      result.error = refused_link(system_, dir.path_of(entry));
      return result;
    }
  }
  const std::optional<FileStamp> old = sound(name);
  const std::string kept_note = old ? "the copy held before is kept" : "no copy is held";
  std::string ignored;

  HttpRequest request;
  request.url = remote.url;
  request.announced = remote.size;
  // On condition of another ETag only: asked back as If-Modified-Since, a
  // date held that is later than the server's (a mirror's mistake, since
  // mended) would be answered "not modified" for ever.
  if (old) request.if_none_match = old->etag;
  // A part of the same version is resumed; any other part, and one that
  // is already as long as the file (a run ended before its rename), is
  // fetched anew.
  const std::optional<FileStamp> part_stamp = parse_info(record_text(dir, part_info));
  const HeldDirectory::Entry part_entry = dir.entry(part);
  int64_t part_size = part_entry.kind == HeldDirectory::Entry::Kind::kFile ? part_entry.size : 0;
  if (part_size > 0 && part_stamp && same_version(*part_stamp, remote) &&
      (remote.size < 0 || part_size < remote.size) && !resume_validator(*part_stamp).empty()) {
    request.range_from = part_size;
    request.if_range = resume_validator(*part_stamp);
  } else {
    dir.remove(part, &ignored);
    dir.remove(part_info, &ignored);
    part_size = 0;
  }

  Descriptor out;
  std::string sink_error;
  FileStamp got;
  bool resumed = false;
  int64_t written = part_size;  // bytes of the file in the part
  const BodySink sink = [&](const HttpHead& head, std::string_view bytes) {
    if (!out.is_open()) {
      got = without_future_date(
          FileStamp{remote.url, head.etag, head.last_modified, head.modified, head.length}, now_);
      if (head.status == 206) {
        if (head.range_start != part_size) {
          sink_error = "the server sent the rest from byte " + std::to_string(head.range_start) +
                       ", not from byte " + std::to_string(part_size);
          return false;
        }
        resumed = true;
        out = dir.open_to_append(part, &sink_error);
      } else {
        // The whole file (the server may ignore a range asked for): the
        // part starts afresh, with the version it is of.
        written = 0;
        if (!dir.remove(part, &sink_error) ||
            !dir.replace_file(part_info, info_text(got), &sink_error)) {
          return false;
        }
        out = dir.create(part, &sink_error);
      }
      if (!out.is_open()) return false;
    }
    if (!system_.write_all(out.get(), bytes)) {
      sink_error = "cannot write " + part_path + ": " + errno_text();
      return false;
    }
    written += static_cast<int64_t>(bytes.size());
    progress.update(written, got.size);
    return true;
  };
  const HttpResult answer = http.fetch(request, sink);
  result.bytes = answer.body_bytes;
  result.redirected = answer.redirected;
  if (out.is_open()) {
    std::string why;
    if (!sync_file(system_, out.get(), part_path, &why) && sink_error.empty()) sink_error = why;
    out.reset();
  }

  const std::string& label = remote.url;
  if (!answer.ok || !sink_error.empty()) {
    result.error = (sink_error.empty() ? answer.error : label + ": " + sink_error) + "; ";
    const HeldDirectory::Entry have = dir.entry(part);
    // 416: the server has no bytes past the part, which is of no use then;
    // past its size limit, the part is of no use either.
    if (have.size > 0 && dir.entry(part_info).size > 0 && sink_error.empty() &&
        answer.head.status != 416 && !answer.too_big) {
      result.error += std::to_string(have.size) + " bytes are kept in " + part_path +
                      " for the next update to resume; ";
    } else {
      dir.remove(part, &ignored);
      dir.remove(part_info, &ignored);
    }
    result.error += kept_note;
    return result;
  }
  if (answer.head.status == 304) {
    const std::optional<FileStamp> current = refresh(name, answer.head);
    if (!current) {
      result.error = label + ": the server answered \"not modified\" for a file not held";
      return result;
    }
    result.ok = true;
    result.how = Download::How::kHeld;
    result.stamp = *current;
    return result;
  }
  const int64_t size = dir.entry(part).size;
  if (size <= 0) {
    dir.remove(part_info, &ignored);
    result.error = label + ": the server sent an empty file; " + kept_note;
    return result;
  }
  got.size = size;

  std::string why;
  bool sound = false;
  {
    // Closed before the part is renamed or removed, which Windows does to
    // no file that is open.
    ZipArchive archive;
    Descriptor zip = dir.open_to_read(part, &why);
    sound = zip.is_open() && archive.open_descriptor(std::move(zip), part_path, &why) &&
            archive.verify(&why);
  }
  if (!sound) {
    dir.remove(part, &ignored);
    dir.remove(part_info, &ignored);
    result.error = label + ": the file that came is not a sound zip archive (" + why +
                   "), so it was removed; " + kept_note;
    return result;
  }
  if (!dir.rename(part, name, &why)) {
    result.error = why + "; " + kept_note;
    return result;
  }
  checked_[name] = "";  // read through just now
  if (!dir.replace_file(info, info_text(got), &why)) {
    // The file is in place but its info is not: it is fetched again next
    // time.
    result.error = why;
    return result;
  }
  dir.remove(part_info, &ignored);
  if (!dir.sync(&why)) {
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

std::optional<FileStamp> DownloadCache::refresh(std::string_view name, const HttpHead& head) {
  std::optional<FileStamp> stamp = sound(name);
  if (!stamp) return stamp;
  FileStamp fresh = *stamp;
  if (!head.etag.empty()) fresh.etag = head.etag;
  const FileStamp dated =
      without_future_date(FileStamp{"", "", head.last_modified, head.modified, -1}, now_);
  if (!dated.last_modified.empty()) {
    fresh.last_modified = dated.last_modified;
    fresh.modified = dated.modified;
  }
  if (info_text(fresh) != info_text(*stamp) && !read_only_) {
    std::string error;
    // Should it not be written, the next run asks again with what is held.
    if (directory_.replace_file(std::string(name) + ".info", info_text(fresh), &error)) {
      stamp = fresh;
    }
  } else {
    stamp = fresh;
  }
  return stamp;
}

Descriptor DownloadCache::open_download(const std::string& path, std::string* error) const {
  const std::string prefix = dir_ + "/";
  const std::string name = path.starts_with(prefix) ? path.substr(prefix.size()) : "";
  if (!is_plain_name(name)) {
    *error = path + " is not a download of " + dir_;
    return Descriptor();
  }
  const HeldDirectory* dir = directory();
  if (dir == nullptr) {
    *error = "cannot open the directory " + dir_;
    return Descriptor();
  }
  Descriptor fd = dir->open_to_read(name, error);
  FileStatus st;
  if (fd.is_open() && system_.status_of(fd.get(), &st) && st.links > 1) {
    *error = path + " has " + std::to_string(st.links) +
             " names (a hard link), which no download the update makes has, so it is not "
             "read; remove it, and the next update fetches the file again";
    fd.reset();
  }
  return fd;
}

std::string DownloadCache::read_record(std::string_view name) const {
  const HeldDirectory* dir = directory();
  std::string text;
  if (dir == nullptr) return text;
  for (const std::string& line : text_lines(record_text(*dir, name))) text += line + "\n";
  return text;
}

bool DownloadCache::write_record(std::string_view name, const std::string& text,
                                 std::string* error) {
  // A record written before the downloads (a run that ended early) takes
  // the lock as they do.
  if (!lock(error)) return false;
  if (directory_.entry(name).kind == HeldDirectory::Entry::Kind::kLink) {
    *error = refused_link(system_, directory_.path_of(name));
    return false;
  }
  return directory_.replace_file(name, text, error);
}

}  // namespace talven::tools
