// The names the tool keeps, and the bytes the program reads.
//
// The tool keeps every name as the system gave it: as bytes on POSIX
// systems, where names are bytes; in UTF-8 on Windows, where the command
// line is read in UTF-16 and every file call hands the name back in
// UTF-16 (system/wide_names.h), so that any name Windows has works.  The
// program reads the paths and texts of its configuration and station files
// as bytes, which on Windows stand for characters of the system's ANSI
// code page (platform/windows_io.h: Windows-1252 on Western systems).  So
// what init writes into those files passes through `program_bytes`, and
// what the tool reads from them with the program's readers through
// `tool_name`; on POSIX systems both are the bytes as they are.
#ifndef TALVEN_TOOLS_SYSTEM_PROGRAM_NAMES_H_
#define TALVEN_TOOLS_SYSTEM_PROGRAM_NAMES_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace talven::tools {

// `name`, a name or text the tool keeps, as the bytes the program reads in
// its files.  nullopt when the program's code page lacks one of its
// characters, with `*lacking` (when given) set to the first such character
// as the tool keeps it ("" for a name that is not UTF-8 at all).
std::optional<std::string> program_bytes(std::string_view name, std::string* lacking = nullptr);

// The bytes `bytes` that the program reads (a path of its configuration,
// a path it composed, a value of its environment) as the name the tool
// keeps for the same file.
std::string tool_name(std::string_view bytes);

// The code page the program reads its files in, for a message: "the ANSI
// code page of this system (1252)"; "" on POSIX systems, which have none.
std::string program_code_page();

// The name the system opens for the tool's `name` as the program would
// open it: on POSIX systems the program's mapping (platform/path.h: '\'
// a separator, a drive left out, names matched without regard to case);
// on Windows, whose file system matches case itself, `name` with each part
// named as its directory lists it (where it is there).
std::string host_name(const std::string& name);

// Opens the file the tool names `name` read-only for the program's
// readers (the check reads the books with them): as the program opens a
// file (platform/file.h) on POSIX systems; by the name in UTF-16 on
// Windows.  A closed handle when it is no regular file or cannot be opened.
FileHandle open_named_file(const std::string& name);

// Opens the files `names` of one set (the US book and its index, the two
// WP files) read-only for the program's readers, as the program opens a
// set: where all stand in one directory and the program's code page holds
// their names, the directory is opened once and each file relative to it
// (platform/file.h open_directory_of), so a set switched in between the
// opens is read old or new, never one file of each; otherwise each by
// `open_named_file`.  One handle for each name, in order, closed for a file
// that is no regular file or cannot be opened.
std::vector<FileHandle> open_named_set(const std::vector<std::string>& names);

// The arguments of the command line after the program's name, as the
// tool keeps names: `argv` on POSIX systems; on Windows the command line
// read in UTF-16 from the system and made UTF-8 (argc and argv, which the
// C library made in the ANSI code page, are not used there).
std::vector<std::string> command_line(int argc, char** argv);

// The running tool's own path, as the tool keeps names.
std::string tool_path();

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_SYSTEM_PROGRAM_NAMES_H_
