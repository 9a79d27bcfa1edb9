#include "records/record_fields.h"

#include "base/text.h"

namespace talven::tools {

namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length a UTF-8 lead byte announces, or 0 for a byte that leads no
// sequence of continuation bytes (ASCII, a continuation, an invalid byte).
size_t announced_length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

void drop_trailing_spaces(std::string& text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
}

}  // namespace

bool drop_byte_order_mark(std::string_view& text) {
  if (!text.starts_with(kByteOrderMark)) return false;
  text.remove_prefix(kByteOrderMark.size());
  return true;
}

void drop_cut_character(std::string& text) {
  // The last sequence starts at the last byte that is no continuation byte,
  // at most three bytes back (a sequence is at most four bytes long).
  size_t start = text.size();
  while (start > 0 && text.size() - start < 4 &&
         is_continuation(static_cast<unsigned char>(text[start - 1]))) {
    --start;
  }
  if (start == 0) return;
  --start;
  const size_t wanted = announced_length(static_cast<unsigned char>(text[start]));
  if (wanted > text.size() - start) text.resize(start);
}

namespace {

// The value with a space for each comma (none beside a space) and each
// control byte, and its ends trimmed.
std::string plain_value(std::string_view text) {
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
  return std::string(trim_blanks(value));
}

}  // namespace

std::string book_value(std::string_view text) {
  std::string cut = plain_value(text);
  if (cut.size() > kFieldWidth) cut.resize(kFieldWidth);
  drop_cut_character(cut);
  drop_trailing_spaces(cut);
  return cut;
}

std::string book_value(std::string_view text, TextEncoder& encoder) {
  if (encoder.encoding() == TextEncoding::kUtf8) return book_value(text);
  std::string encoded;
  encoder.encode(plain_value(text), encoded);
  // One byte a character: any byte is a boundary.
  std::string cut(trim_blanks(encoded).substr(0, kFieldWidth));
  drop_trailing_spaces(cut);
  return cut;
}

void fit_line(RecordFields& fields, TextEncoding encoding) {
  const bool utf8 = encoding == TextEncoding::kUtf8;
  constexpr size_t kMaxText = kMaxLineWithFeed - 1;
  size_t total = fields.size() - 1;
  for (const std::string& field : fields) total += field.size();
  while (total > kMaxText) {
    size_t longest = 1;
    for (size_t i = 1; i < fields.size(); ++i) {
      if (i == 6 || i == 7) continue;
      if (fields[i].size() > fields[longest].size()) longest = i;
    }
    // One character off its end: the last byte, and in UTF-8 the rest of
    // the sequence that byte ended.
    std::string& field = fields[longest];
    const size_t before = field.size();
    field.pop_back();
    if (utf8) drop_cut_character(field);
    total -= before - field.size();
  }
  // A cut can leave a space at a field's end; the key keeps its spaces.
  for (size_t i = 1; i < fields.size(); ++i) drop_trailing_spaces(fields[i]);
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
