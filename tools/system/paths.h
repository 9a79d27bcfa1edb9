// Names taken apart and put together, as the system writes them: the
// tools' one place for the parts of a path (nothing else in tools/ uses
// std::filesystem), so that a path the user gave in the system's form
// (with backslashes and a drive on Windows) is read as the system reads
// it.  No call here asks the system anything but `canonical_path` and
// `absolute_path`, which only RealSystem calls.
#ifndef TALVEN_TOOLS_SYSTEM_PATHS_H_
#define TALVEN_TOOLS_SYSTEM_PATHS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talven::tools {

// The directory part of `path` ("a/b" for "a/b/c", "" for "c", "/" for
// "/c"), as std::filesystem's parent_path gives it.
std::string parent_path(const std::string& path);

// The directory that holds `path`: its parent_path, or "." when it has
// none.
std::string parent_of(const std::string& path);

// The last part of `path` ("c" for "a/b/c", "" for "a/b/").
std::string file_name(const std::string& path);

// `dir` and `name` joined with the system's separator where one is
// needed, as std::filesystem's operator/ joins them.
std::string joined(const std::string& dir, const std::string& name);

// `path` with "." and ".." resolved in its words and repeated separators
// made one (on Windows in backslashes), as lexically_normal does.
std::string lexically_normal(const std::string& path);

// Sixteen hex digits of a hash of `name` (FNV-1a over its bytes), for a
// short name that stands for a long one.
std::string name_hash(std::string_view name);

// True when `path` is absolute (on Windows: with its drive or a share).
bool is_absolute_path(const std::string& path);

// True when `name` is one entry of a directory: not empty, not "." or
// "..", without a separator ('/', and on Windows '\\' and ':') or a NUL.
bool is_plain_name(std::string_view name);

// The names of the relative path `relative`, in order ("a/b" gives a and
// b; "" and "." give none); nullopt when it is absolute or one of its
// names is ".." or not plain.
std::optional<std::vector<std::string>> relative_names(const std::string& relative);

// `path` relative to the directory `base`, both taken lexically (made
// normal, no link looked at): "" when they are the same, "a/b" for
// BASE/a/b, with '/' between the names; nullopt when `path` is not below
// `base`.
std::optional<std::string> relative_below(const std::string& base, const std::string& path);

// For RealSystem: `path` with every link followed (nullopt with errno
// set when something on the way is missing), and `path` made absolute
// against the current directory, `path` itself when that cannot be told.
std::optional<std::string> canonical_path(const std::string& path);
std::string absolute_path(const std::string& path);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_SYSTEM_PATHS_H_
