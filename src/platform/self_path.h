// The program's own path and the search for a file along PATH.
#ifndef TALVEN_PLATFORM_SELF_PATH_H_
#define TALVEN_PLATFORM_SELF_PATH_H_

#include <string>
#include <string_view>
#include <vector>

namespace talven {

// The path of the running executable as the system gives it
// (/proc/self/exe), or `argv0` when the system does not give one.
std::string program_path(const char* argv0);

// Looks for `name` in the current directory and then in each directory of
// `path_list` (entries separated by ':', empty entries skipped), in order.
// Returns the full path of the first regular file found: the directory, a
// '/' unless the directory already ends with one, and `name`; or the empty
// string when no directory holds it.
std::string find_on_search_path(const std::string& name,
                                std::string_view path_list);

// Looks for `name` in each directory of `dirs` in order, skipping empty
// entries.  Returns the full path of the first regular file found, formed
// as `find_on_search_path` forms it; or the empty string when none holds it.
std::string find_in_directories(const std::string& name,
                                const std::vector<std::string>& dirs);

}  // namespace talven

#endif  // TALVEN_PLATFORM_SELF_PATH_H_
