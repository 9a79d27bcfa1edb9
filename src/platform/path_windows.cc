#include "platform/path.h"

#include <windows.h>
#include <winternl.h>

#include "base/ascii.h"
#include "platform/file.h"
#include "platform/windows_io.h"

namespace talven {

namespace {

// The names in the directory open for listing at `listing` (or kNoHandle)
// that equal `name` without regard to ASCII case, in the order the
// directory lists them.  Closes the handle.
std::vector<std::string> matching_entries(NativeHandle listing,
                                          std::string_view name) {
  std::vector<std::string> found;
  if (listing == kNoHandle) return found;
  const std::string wanted = ascii_upper(name);
  // As many records of FILE_ID_BOTH_DIR_INFO as fit, at each call; they
  // are aligned to 8 bytes.
  std::vector<uint64_t> buffer(8 * 1024);
  const DWORD buffer_bytes = static_cast<DWORD>(buffer.size() * sizeof(uint64_t));
  const char* const records = reinterpret_cast<const char*>(buffer.data());
  FILE_INFO_BY_HANDLE_CLASS what = FileIdBothDirectoryRestartInfo;
  while (GetFileInformationByHandleEx(reinterpret_cast<HANDLE>(listing), what,
                                      buffer.data(), buffer_bytes)) {
    what = FileIdBothDirectoryInfo;
    for (size_t at = 0;;) {
      const auto* entry =
          reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(records + at);
      const std::string entry_name = narrow_path(std::wstring_view(
          entry->FileName, entry->FileNameLength / sizeof(wchar_t)));
      if (ascii_upper(entry_name) == wanted) found.push_back(entry_name);
      if (entry->NextEntryOffset == 0) break;
      at += entry->NextEntryOffset;
    }
  }
  close_handle(listing);
  return found;
}

}  // namespace

std::string host_form(std::string_view dos_path) {
  // A drive with no separator after it ("D:CALLBK\") would name a place
  // in that drive's current directory, which no host program sets for the
  // program it starts: the drive is dropped, so the path is relative to
  // the current directory, as it is on every system.
  if (dos_path.size() >= 2 && is_ascii_letter(dos_path[0]) && dos_path[1] == ':' &&
      (dos_path.size() == 2 || !is_host_separator(dos_path[2]))) {
    dos_path.remove_prefix(2);
  }
  return std::string(dos_path);
}

bool is_host_separator(char c) { return c == '/' || c == '\\'; }

std::vector<std::string> entries_ignoring_case(const std::string& dir,
                                               std::string_view name) {
  return matching_entries(open_existing(dir.empty() ? "." : dir, FILE_LIST_DIRECTORY,
                                        FILE_FLAG_BACKUP_SEMANTICS),
                          name);
}

std::vector<std::string> entries_ignoring_case_in(const DirHandle& dir,
                                                  std::string_view name) {
  // The open directory itself, opened once more for listing.
  return matching_entries(open_relative(dir.native(), std::wstring_view(),
                                        FILE_LIST_DIRECTORY, FILE_DIRECTORY_FILE),
                          name);
}

std::string resolve_case(const std::string& host_path) {
  // Each component after the root ("C:\\", "\\\\server\\share\\", or none)
  // in turn, replaced by the name its directory lists; the separators stay.
  std::string resolved = host_path;
  size_t start = 0;
  if (resolved.size() >= 2 && is_ascii_letter(resolved[0]) && resolved[1] == ':') start = 2;
  if (resolved.size() >= 2 && is_host_separator(resolved[0]) && is_host_separator(resolved[1])) {
    // A UNC root: the server and share are names of the network, not of a
    // directory's list.
    start = 2;
    for (int part = 0; part < 2; ++part) {
      while (start < resolved.size() && !is_host_separator(resolved[start])) ++start;
      if (start < resolved.size()) ++start;
    }
  }
  while (start < resolved.size()) {
    while (start < resolved.size() && is_host_separator(resolved[start])) ++start;
    size_t end = start;
    while (end < resolved.size() && !is_host_separator(resolved[end])) ++end;
    const std::string name = resolved.substr(start, end - start);
    if (!name.empty() && name != "." && name != ".." &&
        name.find_first_of("*?") == std::string::npos) {
      WIN32_FIND_DATAW found;
      const HANDLE search =
          FindFirstFileW(wide_path(resolved.substr(0, end)).c_str(), &found);
      if (search == INVALID_HANDLE_VALUE) return host_path;
      FindClose(search);
      const std::string listed = narrow_path(found.cFileName);
      resolved.replace(start, end - start, listed);
      end = start + listed.size();
    }
    start = end;
  }
  return resolved;
}

std::string resolve_missing_case(const std::string& host_path) {
  return resolve_case(host_path);
}

std::string map_path(std::string_view dos_path) { return resolve_case(host_form(dos_path)); }

bool is_regular_file(std::string_view dos_path) {
  if (dos_path.empty()) return false;
  // Opened for nothing but its attributes, as a status call looks at a
  // file: a file that may not be read is a regular file all the same.
  const NativeHandle handle =
      open_existing(host_form(dos_path), 0, FILE_FLAG_BACKUP_SEMANTICS);
  const bool regular = handle != kNoHandle && handle_kind(handle) == HandleKind::kFile;
  close_handle(handle);
  return regular;
}

}  // namespace talven
