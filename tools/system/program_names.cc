#include "system/program_names.h"

namespace talven::tools {

namespace {

// The directory part of `name`, up to its last separator of either kind
// (the program's paths mix '\' and '/').
std::string_view directory_part(std::string_view name) {
  const size_t cut = name.find_last_of("\\/");
  return cut == std::string_view::npos ? std::string_view() : name.substr(0, cut + 1);
}

}  // namespace

std::vector<FileHandle> open_named_set(const std::vector<std::string>& names) {
  std::vector<std::string> program_names;
  for (const std::string& name : names) {
    const std::optional<std::string> bytes = program_bytes(name);
    if (!bytes || directory_part(*bytes) != directory_part(program_names.empty()
                                                               ? *bytes
                                                               : program_names.front())) {
      program_names.clear();
      break;
    }
    program_names.push_back(*bytes);
  }
  std::vector<FileHandle> files;
  if (!names.empty() && program_names.size() == names.size()) {
    const DirHandle dir = open_directory_of(program_names.front());
    for (const std::string& name : program_names) files.push_back(open_read_only_in(dir, name));
    return files;
  }
  for (const std::string& name : names) files.push_back(open_named_file(name));
  return files;
}

}  // namespace talven::tools
