// What the Windows files of this module share: names converted between
// the program's bytes and the system's UTF-16, and the open of a name
// relative to an open directory.  Used by the *_windows.cc files only (here
// and in the book tool's io and commit rooms); the rest of the program sees
// the system-neutral headers beside this one.
//
// The program reads its paths as bytes (from the configuration and station
// files, as the run composes them) and hands them to POSIX systems as they
// are.  Windows names files in UTF-16: the bytes are converted in the code
// page of the system's byte-string file functions, the ANSI code page
// (Windows-1252 on a Western European or American system) unless the
// program has chosen the OEM one, which it does not.  So a path names the
// file that a program opening its files by byte-string names (as a DOS-era
// program ported to Windows does) would open: byte 0xC4 is "Ä" under
// Windows-1252.  The way back, for the names the system gives (the
// program's own path, the current directory, directory entries), uses the
// same code page; a character that it cannot write becomes '?', so such a
// name cannot be opened by what the program makes of it.
#ifndef TALVEN_PLATFORM_WINDOWS_IO_H_
#define TALVEN_PLATFORM_WINDOWS_IO_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace talven {

// `bytes` in UTF-16, converted in the file functions' code page.  Every
// byte converts; a zero byte stays a zero character.
std::wstring wide_path(std::string_view bytes);

// `wide` in bytes, converted in the same code page; characters that it
// lacks become '?'.
std::string narrow_path(std::wstring_view wide);

// Opens the existing file or directory `path` (bytes, converted as above)
// with CreateFileW, for `access` (an access mask; 0 for none but the
// attributes) with the `flags` given (FILE_FLAG_BACKUP_SEMANTICS for a
// directory), shared for reading, writing and deleting.  Returns the
// handle, or kNoHandle when it cannot be opened.
NativeHandle open_existing(std::string_view path, uint32_t access,
                           uint32_t flags);

// Sets errno from the system's last error (GetLastError), as the C
// library's own calls do, so that strerror(errno) says what failed: a name
// that is not there ENOENT, one that is taken EEXIST, access refused or a
// file in use EACCES, a full disk ENOSPC, anything else EIO.
void set_errno_from_system();

// `arg` as one argument of a command line that the started program's C
// library splits back into the same text: as it is when it is not empty
// and holds no blank or quote, otherwise in double quotes, with each
// quote escaped and the backslashes before a quote (and before the
// closing one) doubled.
std::wstring quoted_argument(const std::wstring& arg);

// Closes `handle`; no effect on kNoHandle.
void close_handle(NativeHandle handle);

// What an open handle stands for.
enum class HandleKind {
  kFile,       // a file on a disk
  kDirectory,  // a directory
  kOther,      // a device, a pipe, a console, or a handle the system
               // cannot describe
};

// The kind of the open `handle`; for a file, its length in bytes goes to
// `*length` when `length` is not null.
HandleKind handle_kind(NativeHandle handle, int64_t* length = nullptr);

// Opens `name` (no separators; empty for `dir` itself) relative to the open
// directory `dir` with the system's native open (NtCreateFile), so that the
// name is looked up in the directory the handle holds, whatever has taken
// that directory's name since.  `access` and `options` are the native
// open's access mask and create options; the name is matched without
// regard to case, as CreateFileW matches it, and opened with the same
// sharing as `open_existing`.  The name is taken as it stands: CreateFileW's
// rewriting of a name (trailing dots and spaces dropped, "NUL" and the
// other device names) does not apply.  Returns the handle, or kNoHandle
// when the open fails.
NativeHandle open_relative(NativeHandle dir, std::wstring_view name,
                           uint32_t access, uint32_t options);

}  // namespace talven

#endif  // TALVEN_PLATFORM_WINDOWS_IO_H_
