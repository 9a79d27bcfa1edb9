// The names of Windows (system/program_names.h): UTF-8 in the tool, UTF-16
// to the system, the ANSI code page in the program's files.
#include "system/program_names.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/path.h"
#include "platform/windows_io.h"
#include "system/wide_names.h"

namespace talven::tools {

namespace {

// The code page of the program's byte-string names, as
// platform/windows_io.h converts them (the program keeps the ANSI one).
UINT program_page() { return AreFileApisANSI() ? CP_ACP : CP_OEMCP; }

// The bytes of the UTF-16 `wide` in the program's code page; false when
// the code page lacks one of its characters.
bool narrow_exactly(std::wstring_view wide, std::string* out) {
  out->clear();
  if (wide.empty()) return true;
  const UINT page = program_page();
  const int length = static_cast<int>(wide.size());
  // A system whose ANSI code page is UTF-8 writes every character; it
  // takes no WC_NO_BEST_FIT_CHARS or default character.
  const bool utf8 = (page == CP_ACP ? GetACP() : GetOEMCP()) == CP_UTF8;
  BOOL defaulted = FALSE;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL* used_default = utf8 ? nullptr : &defaulted;
  const int size =
      WideCharToMultiByte(page, flags, wide.data(), length, nullptr, 0, nullptr, used_default);
  if (size <= 0 || defaulted) return false;
  out->resize(static_cast<size_t>(size));
  WideCharToMultiByte(page, flags, wide.data(), length, out->data(), size, nullptr,
                      used_default);
  return !defaulted;
}

}  // namespace

std::optional<std::string> program_bytes(std::string_view name, std::string* lacking) {
  if (lacking != nullptr) lacking->clear();
  const int length = static_cast<int>(name.size());
  if (!name.empty() && MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), length,
                                           nullptr, 0) <= 0) {
    return std::nullopt;  // not UTF-8
  }
  const std::wstring wide = wide_name(name);
  std::string bytes;
  if (narrow_exactly(wide, &bytes)) return bytes;
  if (lacking != nullptr) {
    // The first character the code page lacks, a surrogate pair as one.
    for (size_t i = 0; i < wide.size(); ++i) {
      const size_t count = IS_HIGH_SURROGATE(wide[i]) && i + 1 < wide.size() ? 2 : 1;
      std::string one;
      if (!narrow_exactly(std::wstring_view(wide).substr(i, count), &one)) {
        *lacking = utf8_name(std::wstring_view(wide).substr(i, count));
        break;
      }
      i += count - 1;
    }
  }
  return std::nullopt;
}

std::string tool_name(std::string_view bytes) { return utf8_name(wide_path(bytes)); }

std::string program_code_page() {
  return "the ANSI code page of this system (" + std::to_string(GetACP()) + ")";
}

std::string host_name(const std::string& name) {
  // The system matches the case itself; the names are only put as their
  // directories list them, with the program's own walk, where the
  // program's code page can write them (elsewhere they stay as given).
  if (const std::optional<std::string> bytes = program_bytes(name)) {
    return tool_name(resolve_case(*bytes));
  }
  return name;
}

FileHandle open_named_file(const std::string& name) {
  const NativeHandle handle = open_existing_name(name, GENERIC_READ, 0);
  int64_t length = 0;
  if (handle_kind(handle, &length) != HandleKind::kFile) {
    close_handle(handle);
    return FileHandle();
  }
  return FileHandle(handle, length);
}

std::vector<std::string> command_line(int, char**) {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  if (words == nullptr) return args;
  for (int i = 1; i < count; ++i) args.push_back(utf8_name(words[i]));
  LocalFree(words);
  return args;
}

std::string tool_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::string();
    if (length < path.size()) {
      path.resize(length);
      return utf8_name(path);
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace talven::tools
