#include "setup/shell_word.h"

#include <algorithm>

#include "base/ascii.h"
#include "platform/path.h"

namespace talven::tools {

std::string shell_word(std::string_view text, Quoting quoting) {
  const bool posix = quoting == Quoting::kPosixShell;
  // cmd expands "%NAME%" even in quotes; the POSIX shell takes '%' as it is.
  const std::string_view plain_too = posix ? "%+,-./:=@_" : "+,-./:=@_\\";
  // A separator of the system's paths needs no quotes either.
  const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) {
    return is_ascii_alnum(c) || plain_too.find(c) != std::string_view::npos ||
           is_host_separator(c);
  });
  if (plain) return std::string(text);
  const char quote = posix ? '\'' : '"';
  std::string word(1, quote);
  for (char c : text) {
    if (c != quote) {
      word += c;
    } else {
      word += posix ? "'\\''" : "\"\"";
    }
  }
  return word + quote;
}

std::string with_root(std::string_view words, std::string_view root) {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i] == '%' && i + 1 < words.size() && words[i + 1] == 'r') {
      text += shell_word(root);
      ++i;
    } else {
      text += words[i];
    }
  }
  return text;
}

}  // namespace talven::tools
