#include "book_format.h"

#include <cstring>

#include "search/block_index.h"

namespace talven::tools {

namespace {

bool is_capital(char c) { return c >= 'A' && c <= 'Z'; }
bool is_small(char c) { return c >= 'a' && c <= 'z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (is_small(c)) c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string quoted(std::string_view text) {
  std::string out(1, '"');
  out.append(text);
  out += '"';
  return out;
}

}  // namespace

std::string book_host_path(const std::string& root, const char* dos_name) {
  std::string name(dos_name);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  if (!root.empty() && root.back() == '/') return root + name;
  return root + "/" + name;
}

std::string wp_index_host_path(const std::string& root) {
  return book_host_path(root, "wp\\WP_SYS.NDX");
}

std::string wp_records_host_path(const std::string& root) {
  return book_host_path(root, "wp\\WP.SYS");
}

const char* book_label(BookKind kind) {
  switch (kind) {
    case BOOK_UK: return "UK";
    case BOOK_ITALY: return "Italian";
    case BOOK_CANADA: return "Canadian";
    case BOOK_US: break;
  }
  return "US";
}

std::string_view call_field(std::string_view line) {
  return line.substr(0, line.find(','));
}

void byte_problems(std::string_view line, std::vector<std::string>& out) {
  struct Forbidden {
    char byte;
    const char* what;
  };
  static constexpr Forbidden kForbidden[] = {
      {'\0', "a NUL byte, which ends the line for the program"},
      {'\r', "a carriage return, which the program's reader drops, so every "
             "position after it is off by one"},
      {'\x1a', "a 0x1A byte, where the program's reader ends the book"},
  };
  for (const Forbidden& f : kForbidden) {
    size_t at = line.find(f.byte);
    if (at != std::string_view::npos) {
      out.push_back(std::string(f.what) + " at column " +
                    std::to_string(at + 1));
    }
  }
  if (line.size() + 1 > static_cast<size_t>(kMaxLineWithFeed)) {
    out.push_back("line of " + std::to_string(line.size() + 1) +
                  " characters with its line feed; the search handles at "
                  "most " + std::to_string(kMaxLineWithFeed));
  }
}

bool is_us_key_form(std::string_view f) {
  return f.size() == 6 && is_capital(f[0]) && (is_capital(f[1]) || f[1] == ' ') &&
         is_digit(f[2]) && is_capital(f[3]) &&
         (is_capital(f[4]) || f[4] == ' ') &&
         (f[4] == ' ' ? f[5] == ' ' : (is_capital(f[5]) || f[5] == ' '));
}

std::optional<std::string> us_key(std::string_view call, std::string* why) {
  if (is_us_key_form(call)) return std::string(call);
  std::string text(call);
  char key[kKeyHolderSize] = {};
  if (text.find('\0') == std::string::npos &&
      normalize_us_call(key, text.c_str()) == 1) {
    size_t prefix = key[1] == ' ' ? 1 : 2;
    size_t suffix = 1 + (key[4] != ' ') + (key[5] != ' ');
    if (text.size() == prefix + 1 + suffix) return std::string(key, 6);
    if (why) {
      *why = "call " + quoted(call) + " goes on after its suffix with " +
             quoted(call.substr(prefix + 1 + suffix)) +
             ", which the US key cannot hold";
    }
    return std::nullopt;
  }
  if (why) {
    *why = "call " + quoted(call) +
           " does not have the US form (one or two letters, a digit, one "
           "to three letters)";
  }
  return std::nullopt;
}

std::string dx_call_problem(BookKind kind, std::string_view field) {
  static constexpr char kLetter[] = {'?', 'G', 'I', 'V'};
  if (field.empty()) return "the call field is empty";
  if (field[0] != kLetter[kind]) {
    return "call " + quoted(field) + " does not begin with " +
           std::string(1, kLetter[kind]) + ", so it is never looked up in the " +
           book_label(kind) + " book";
  }
  for (char c : field) {
    if (is_small(c)) {
      return "call " + quoted(field) +
             " has small letters; the program looks calls up in capitals";
    }
  }
  return "";
}

std::optional<std::string> cross_reference_target(std::string_view line) {
  size_t comma = line.find(',');
  if (comma == std::string_view::npos ||
      line.find(',', comma + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  return std::string(line.substr(comma + 1, kCallFieldLength));
}

bool search_form(std::string_view call, BookKind& kind, std::string& form,
                 std::string* why) {
  std::string text = upper(call);
  kind = book_for_call(text.c_str());
  if (kind != BOOK_US) {
    form = text.substr(0, std::strlen(text.c_str()));
    return true;
  }
  char key[kKeyHolderSize] = {};
  if (normalize_us_call(key, text.c_str()) != 1) {
    if (why) *why = quoted(call) + " does not have the US form";
    return false;
  }
  form.assign(key, 6);
  return true;
}

CallKey call_key_of(BookKind kind, std::string_view line) {
  CallKey key;
  size_t n = kind == BOOK_US ? line.size() : call_field(line).size();
  if (n > static_cast<size_t>(kCallFieldLength)) n = kCallFieldLength;
  std::memcpy(key.bytes, line.data(), n);
  return key;
}

int64_t index_entries_needed(int64_t last_line_start, int64_t block_size) {
  if (last_line_start <= 0) return 1;
  return 1 + (last_line_start - 1) / block_size;
}

int64_t choose_block_size(int64_t last_line_start) {
  int64_t block_size = 4096;
  while (index_entries_needed(last_line_start, block_size) > kMaxEntryCount) {
    block_size *= 2;
  }
  return block_size;
}

std::string index_header_text(int64_t block_size, int64_t entry_count) {
  std::string header(kIndexHeaderSize, ' ');
  header.replace(0, 16, "TALVEN INDEX 1.0");
  auto put = [&](int offset, int64_t value) {
    const std::string digits = std::to_string(value);
    digits.copy(header.data() + offset, digits.size());
  };
  put(kBlockSizeOffset, block_size);
  put(kEntryCountOffset, entry_count);
  put(kEntryLengthOffset, kMinEntryLength);
  return header;
}

}  // namespace talven::tools
