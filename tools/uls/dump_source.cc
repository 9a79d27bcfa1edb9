#include "uls/dump_source.h"

#include <strings.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/path.h"

namespace talven::tools {

namespace {

namespace fs = std::filesystem;

std::string listed(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : " and ") + name;
  return out;
}

}  // namespace

const char* dump_file_name(DumpFile file) {
  switch (file) {
    case DumpFile::kAm: return "AM.dat";
    case DumpFile::kEn: return "EN.dat";
    case DumpFile::kHd: break;
  }
  return "HD.dat";
}

bool DumpSource::open(const std::string& path, std::string* error) {
  path_ = path;
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    for (DumpFile file : kDumpFiles) {
      const size_t i = static_cast<size_t>(file);
      const std::vector<std::string> found = entries_ignoring_case(path, dump_file_name(file));
      if (found.empty()) {
        *error = path + ": no " + dump_file_name(file) +
                 " (a dump holds HD.dat, AM.dat and EN.dat; names are matched "
                 "without regard to case)";
        return false;
      }
      if (found.size() > 1) {
        *error = path + ": " + listed(found) + " differ only in case, so it is not "
                 "clear which one to read; remove the other";
        return false;
      }
      names_[i] = found.front();
      labels_[i] = (fs::path(path) / names_[i]).string();
      if (!fs::is_regular_file(labels_[i], ec)) {
        *error = labels_[i] + " is not a file";
        return false;
      }
    }
    return true;
  }
  if (!fs::is_regular_file(path, ec)) {
    *error = path + ": neither a directory of dump files nor a zip file";
    return false;
  }
  if (!looks_like_zip(path)) {
    *error = path + ": not a zip file; give the downloaded zip or a directory "
             "holding HD.dat, AM.dat and EN.dat";
    return false;
  }
  if (!archive_.open(path, error)) return false;
  zip_ = true;
  const std::string base = fs::path(path).filename().string();
  for (DumpFile file : kDumpFiles) {
    const size_t i = static_cast<size_t>(file);
    std::vector<std::string> found;
    std::vector<size_t> at;
    for (size_t e = 0; e < archive_.names().size(); ++e) {
      std::string name = archive_.names()[e];
      const bool directory = !name.empty() && name.back() == '/';
      if (directory) name.pop_back();
      if (strcasecmp(name.c_str(), dump_file_name(file)) == 0) {
        found.push_back(archive_.names()[e]);
        at.push_back(e);
      }
    }
    if (found.empty()) {
      *error = path + ": no " + dump_file_name(file) +
               " in the zip (a dump holds HD.dat, AM.dat and EN.dat)";
      return false;
    }
    if (found.size() > 1) {
      *error = path + ": the zip holds " + listed(found) +
               ", which differ only in case, so it is not clear which one to read";
      return false;
    }
    if (found.front().back() == '/') {
      *error = path + ": " + found.front() + " in the zip is a directory, not a file";
      return false;
    }
    names_[i] = found.front();
    entries_[i] = at.front();
    labels_[i] = base + ":" + names_[i];
  }
  return true;
}

std::unique_ptr<ByteSource> DumpSource::stream(DumpFile file, std::string* error) {
  const size_t i = static_cast<size_t>(file);
  if (zip_) return archive_.open_entry(entries_[i], error);
  return open_file_source(labels_[i], error);
}

}  // namespace talven::tools
