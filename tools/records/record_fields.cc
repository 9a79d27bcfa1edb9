#include "records/record_fields.h"

#include "base/text.h"

namespace talven::tools {

std::string book_value(std::string_view text) {
  text = trim_blanks(text);
  std::string value;
  value.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == ',') {
      const bool beside_space =
          (!value.empty() && value.back() == ' ') || (i + 1 < text.size() && text[i + 1] == ' ');
      if (!beside_space) value += ' ';
    } else {
      value += byte < 0x20 || byte == 0x7f ? ' ' : c;
    }
  }
  std::string cut(trim_blanks(value).substr(0, kFieldWidth));
  while (!cut.empty() && cut.back() == ' ') cut.pop_back();
  return cut;
}

void fit_line(RecordFields& fields) {
  constexpr size_t kMaxText = kMaxLineWithFeed - 1;
  size_t total = fields.size() - 1;
  for (const std::string& field : fields) total += field.size();
  while (total > kMaxText) {
    size_t longest = 1;
    for (size_t i = 1; i < fields.size(); ++i) {
      if (i == 6 || i == 7) continue;
      if (fields[i].size() > fields[longest].size()) longest = i;
    }
    fields[longest].pop_back();
    --total;
  }
  // A cut can leave a space at a field's end; the key keeps its spaces.
  for (size_t i = 1; i < fields.size(); ++i) {
    while (!fields[i].empty() && fields[i].back() == ' ') fields[i].pop_back();
  }
}

std::string join_fields(const RecordFields& fields) {
  std::string line;
  line.reserve(128);
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    line += fields[i];
  }
  return line;
}

}  // namespace talven::tools
