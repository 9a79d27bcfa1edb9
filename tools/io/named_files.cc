#include "io/named_files.h"

#include <strings.h>

#include "base/ascii.h"
#include "system/paths.h"

namespace talven::tools {

namespace {

// "A", "A and B", "A, B and C".
std::string listed(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
    out += names[i];
  }
  return out;
}

// The entries of the directory `dir` that are `name` without regard to
// ASCII case, in the order the directory lists them; read through the
// system, which takes and gives the tool's names.
std::vector<std::string> entries_named(System& system, const std::string& dir,
                                       const std::string& name) {
  std::vector<std::string> all;
  std::vector<std::string> found;
  if (!system.names(dir, &all)) return found;
  for (const std::string& entry : all) {
    if (ascii_upper(entry) == ascii_upper(name)) found.push_back(entry);
  }
  return found;
}

// What a source must hold, for the messages.
std::string needed(const std::vector<std::string>& names) {
  return names.size() == 1 ? "the name is matched without regard to case"
                           : listed(names) + " are needed; names are matched without "
                                             "regard to case";
}

std::string missing(const std::string& path, const std::string& name, const char* where,
                    const std::vector<std::string>& names) {
  return path + ": no " + name + " in the " + where + " (" + needed(names) + ")";
}

std::string ambiguous(const std::string& path, const std::vector<std::string>& found,
                      const char* where) {
  return path + ": the " + where + " holds " + listed(found) +
         ", which differ only in case, so it is not clear which one to read; keep only one";
}

}  // namespace

bool NamedFiles::open(System& system, const std::string& path,
                      const std::vector<std::string>& names, std::string* error) {
  system_ = &system;
  all_needed_ = true;
  return open_source(path, names, error);
}

bool NamedFiles::open_present(System& system, const std::string& path,
                              const std::vector<std::string>& names, std::string* error) {
  system_ = &system;
  all_needed_ = false;
  return open_source(path, names, error);
}

bool NamedFiles::open_source(const std::string& path, const std::vector<std::string>& names,
                             std::string* error) {
  files_.assign(names.size(), File{});
  zip_ = false;
  if (opener_) {
    Descriptor fd = opener_(path, error);
    if (!fd.is_open()) return false;
    if (!starts_like_zip(*system_, fd.get())) {
      *error = path + ": not a zip file; give the zip or a directory holding " + listed(names);
      return false;
    }
    return find_in_zip(path, names, error, std::move(fd));
  }
  if (!system_->exists(path, Follow::kNo)) {
    *error = path + ": does not exist";
    return false;
  }
  if (system_->is_directory(path)) return find_in_directory(path, names, error);
  if (!system_->is_file(path)) {
    *error = path + ": neither a directory nor a zip file; give one holding " + listed(names);
    return false;
  }
  if (!looks_like_zip(*system_, path)) {
    *error = path + ": not a zip file; give the zip or a directory holding " + listed(names);
    return false;
  }
  return find_in_zip(path, names, error);
}

bool NamedFiles::find_in_directory(const std::string& path,
                                   const std::vector<std::string>& names, std::string* error) {
  for (size_t i = 0; i < names.size(); ++i) {
    const std::vector<std::string> found = entries_named(*system_, path, names[i]);
    if (found.empty()) {
      if (!all_needed_) continue;
      *error = missing(path, names[i], "directory", names);
      return false;
    }
    if (found.size() > 1) {
      *error = ambiguous(path, found, "directory");
      return false;
    }
    files_[i].label = joined(path, found.front());
    if (!system_->is_file(files_[i].label)) {
      *error = path + ": " + found.front() + " in the directory is not a file";
      return false;
    }
  }
  return true;
}

bool NamedFiles::find_in_zip(const std::string& path, const std::vector<std::string>& names,
                             std::string* error, Descriptor opened) {
  if (opened.is_open() ? !archive_.open_descriptor(std::move(opened), path, error)
                       : !archive_.open(*system_, path, error)) {
    return false;
  }
  zip_ = true;
  const std::string base = file_name(path);
  for (size_t i = 0; i < names.size(); ++i) {
    std::vector<std::string> found;
    for (size_t e = 0; e < archive_.names().size(); ++e) {
      // A directory's entry ends in '/'; it takes the name all the same.
      std::string name = archive_.names()[e];
      if (!name.empty() && name.back() == '/') name.pop_back();
      if (strcasecmp(name.c_str(), names[i].c_str()) == 0) {
        found.push_back(archive_.names()[e]);
        files_[i].entry = e;
      }
    }
    if (found.empty()) {
      if (!all_needed_) continue;
      *error = missing(path, names[i], "zip", names);
      return false;
    }
    if (found.size() > 1) {
      *error = ambiguous(path, found, "zip");
      return false;
    }
    if (found.front().back() == '/') {
      *error = path + ": " + found.front() + " in the zip is a directory, not a file";
      return false;
    }
    files_[i].label = base + ":" + found.front();
  }
  return true;
}

std::unique_ptr<ByteSource> NamedFiles::stream(size_t i, std::string* error) {
  if (zip_) return archive_.open_entry(files_[i].entry, error);
  return open_file_source(*system_, files_[i].label, error);
}

}  // namespace talven::tools
