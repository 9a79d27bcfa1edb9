// Names between the tool and Windows: the tool keeps every name in UTF-8,
// as it took it from the command line (system/program_names.h), and
// Windows takes and gives names in UTF-16.  Used by the Windows files of
// this room alone (files_windows.cc and those beside it); the program's
// own conversion, through the ANSI code page (platform/windows_io.h), is
// for the bytes the program reads from its files, never for the tool's
// names.
#ifndef TALVEN_TOOLS_SYSTEM_WIDE_NAMES_H_
#define TALVEN_TOOLS_SYSTEM_WIDE_NAMES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace talven::tools {

// `name` (UTF-8) in UTF-16; a byte that is no UTF-8 becomes U+FFFD.
std::wstring wide_name(std::string_view name);

// `wide` in UTF-8 (an unpaired surrogate becomes U+FFFD).
std::string utf8_name(std::wstring_view wide);

// Opens the existing file or directory `name` (UTF-8) with CreateFileW, as
// platform/windows_io.h's open_existing opens a path of the program's
// bytes: for `access`, with `flags`, shared for reading, writing and
// deleting.  Returns the handle, or kNoHandle with the system's last error
// set.
NativeHandle open_existing_name(std::string_view name, uint32_t access, uint32_t flags);

// Deletes the file `name` (UTF-8) with DeleteFileW; a file made read-only
// (attrib +r) too, as on POSIX systems, where removing a name asks nothing
// of the file's own mode: its read-only attribute is cleared first, and set
// again when the delete fails all the same.  False with the system's last
// error set.
bool delete_file_named(const std::string& name);

// Where the system's last error is ERROR_ACCESS_DENIED (which a rename or
// delete gives for a file that another program holds open without sharing
// it for deleting, as well as for a file it may not touch), asks which:
// when `name` cannot be opened for deleting for a sharing violation, the
// last error becomes ERROR_SHARING_VIOLATION.  The last error otherwise
// stays as it was.
void tell_sharing_violation(std::string_view name);

// Sets errno from the system's last error, as platform/windows_io.h's
// set_errno_from_system does, but for a sharing or lock violation (another
// program holds the file open without sharing it so): kErrorInUse
// (system/system.h), which the messages name as such.
void set_errno_from_windows();

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_SYSTEM_WIDE_NAMES_H_
