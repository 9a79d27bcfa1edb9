// The names of POSIX systems (system/program_names.h): bytes, which the
// tool and the program both take as they are.
#include "system/program_names.h"

#include "platform/path.h"
#include "platform/self_path.h"

namespace talven::tools {

std::optional<std::string> program_bytes(std::string_view name, std::string* lacking) {
  if (lacking != nullptr) lacking->clear();
  return std::string(name);
}

std::string tool_name(std::string_view bytes) { return std::string(bytes); }

std::string program_code_page() { return std::string(); }

std::string host_name(const std::string& name) { return map_path(name); }

FileHandle open_named_file(const std::string& name) { return open_read_only(name); }

std::vector<std::string> command_line(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::string tool_path() { return program_path(nullptr); }

}  // namespace talven::tools
