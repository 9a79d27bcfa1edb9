#include "system/program_names.h"

namespace talven::tools {

namespace {

// The directory part of `name`, up to its last separator of either kind
// (the program's paths mix '\' and '/').
std::string_view directory_part(std::string_view name) {
  const size_t cut = name.find_last_of("\\/");
  return cut == std::string_view::npos ? std::string_view() : name.substr(0, cut + 1);
}

// `names` as the program names them, when its code page holds them all and
// they stand in one directory; nullopt otherwise.
std::optional<std::vector<std::string>> one_directorys(const std::vector<std::string>& names) {
  std::vector<std::string> bytes;
  for (const std::string& name : names) {
    std::optional<std::string> each = program_bytes(name);
    if (!each || (!bytes.empty() && directory_part(*each) != directory_part(bytes.front()))) {
      return std::nullopt;
    }
    bytes.push_back(std::move(*each));
  }
  return bytes;
}

}  // namespace

std::vector<FileHandle> open_named_set(const std::vector<std::string>& names) {
  std::vector<FileHandle> files;
  if (const auto bytes = one_directorys(names); bytes && !bytes->empty()) {
    const DirHandle dir = open_directory_of(bytes->front());
    for (const std::string& name : *bytes) files.push_back(open_read_only_in(dir, name));
    return files;
  }
  for (const std::string& name : names) files.push_back(open_named_file(name));
  return files;
}

}  // namespace talven::tools
