#include "display/messages.h"

#include <cstdio>
#include <cstring>

#include "base/comment.h"

namespace talven {

namespace {

bool is_separator(const char* piece) {
  return piece[0] == '#' || piece[0] == ';';
}

// A field is printed up to its first zero byte.
void write_text(const std::string& s) {
  std::fwrite(s.data(), 1, std::strlen(s.c_str()), stdout);
}

}  // namespace

void MessageFile::show_block(int n) {
  if (n < 1 || !file_.is_open()) return;
  file_.rewind();
  char piece[kMessagePiece + 1];
  int block = 0;
  bool in_block = false;
  while (file_.read_piece(piece, kMessagePiece) > 0) {
    if (is_separator(piece)) {
      if (in_block && block == n) return;
      in_block = false;
      continue;
    }
    if (!in_block) {
      in_block = true;
      if (++block > n) return;
    }
    if (block == n) expand_text(piece);
  }
}

void MessageFile::show_line(int n) {
  if (n < 1 || !file_.is_open()) return;
  file_.rewind();
  char piece[kMessagePiece + 1];
  int line = 0;
  while (file_.read_piece(piece, kMessagePiece) > 0) {
    if (is_separator(piece)) continue;
    if (++line == n) {
      expand_text(cut_comment(piece).c_str());
      std::fputc(' ', stdout);
      return;
    }
  }
}

void MessageFile::expand_text(const char* text) const {
  const char* run = text;
  const char* p = text;
  for (; *p != '\0'; ++p) {
    if (*p != '$') continue;
    std::fwrite(run, 1, static_cast<size_t>(p - run), stdout);
    const char code = p[1];
    if (code == '\0') return;
    switch (code) {
      case '$': std::fputc('$', stdout); break;
      case 'I': write_text(texts_.text_i); break;
      case 'O': write_text(texts_.own_call); break;
      case 'U': write_text(texts_.text_u); break;
      case 'V': write_text(texts_.text_v); break;
      case 'W': std::fputc('\n', stdout); break;
      case 'c': write_text(texts_.text_c); break;
      default: break;
    }
    ++p;
    run = p + 1;
  }
  std::fwrite(run, 1, static_cast<size_t>(p - run), stdout);
}

}  // namespace talven
