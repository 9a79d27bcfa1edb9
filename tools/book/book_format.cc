#include "book/book_format.h"

#include "base/ascii.h"
#include "base/text.h"
#include "format/block_index.h"
#include "format/book_limits.h"

namespace talven::tools {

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
    case BookKind::BOOK_UK: return "UK";
    case BookKind::BOOK_ITALY: return "Italian";
    case BookKind::BOOK_CANADA: return "Canadian";
    case BookKind::BOOK_US: break;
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
    const size_t at = line.find(f.byte);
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

std::optional<std::string> us_key_field(std::string_view call, std::string* why) {
  if (is_us_key_form(call)) return std::string(call);
  if (std::optional<CallKey> key = us_key_of_whole_call(call)) {
    return std::string(key->bytes.data(), key->bytes.size());
  }
  if (why) {
    const std::string text(call);
    const std::optional<CallKey> key = text.find('\0') == std::string::npos
                                           ? us_call_key(text.c_str())
                                           : std::nullopt;
    if (key) {
      // The form holds as far as the key reaches; the rest cannot be held.
      *why = "call " + in_quotes(call) + " goes on after its suffix with " +
             in_quotes(call.substr(us_call_length(*key))) +
             ", which the US key cannot hold";
    } else {
      *why = "call " + in_quotes(call) +
             " does not have the US form (one or two letters, a digit, one "
             "to three letters)";
    }
  }
  return std::nullopt;
}

std::string dx_call_problem(BookKind kind, std::string_view field) {
  static constexpr char kLetter[kBookKindCount] = {'?', 'G', 'I', 'V'};
  const char letter = kLetter[book_index(kind)];
  if (field.empty()) return "the call field is empty";
  if (field[0] != letter) {
    return "call " + in_quotes(field) + " does not begin with " +
           std::string(1, letter) + ", so it is never looked up in the " +
           book_label(kind) + " book";
  }
  for (char c : field) {
    if (is_ascii_small(c)) {
      return "call " + in_quotes(field) +
             " has small letters; the program looks calls up in capitals";
    }
  }
  return "";
}

CallKey call_key_of(BookKind kind, std::string_view line) {
  return dx_call_key(kind == BookKind::BOOK_US
                         ? line.substr(0, kCallFieldLength)
                         : call_field(line).substr(0, kCallFieldLength));
}

SortKey book_sort_key(BookKind kind, std::string_view line) {
  const CallKey call = call_key_of(kind, line);
  SortKey key{};
  for (int i = 0; i < kCallFieldLength; ++i) {
    key[static_cast<size_t>(i)] =
        call.bytes[static_cast<size_t>(kind == BookKind::BOOK_US ? kUsSortPlaces[i] : i)];
  }
  return key;
}

int64_t choose_block_size(int64_t last_line_start) {
  int64_t block_size = 4096;
  while (index_entries_needed(last_line_start, block_size) > kMaxEntryCount) {
    block_size *= 2;
  }
  return block_size;
}

}  // namespace talven::tools
