#include "io/child_process.h"

namespace talven::tools {

ChildResult run_child(const std::vector<std::string>& argv) { return start_child(argv, nullptr); }

ChildResult run_child_fed(const std::vector<std::string>& argv, std::string_view input) {
  return start_child(argv, &input);
}

}  // namespace talven::tools
