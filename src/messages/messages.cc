#include "messages/messages.h"

#include <cstdio>
#include <cstring>

#include "platform/text_file.h"
#include "startup/run.h"
#include "startup/settings.h"
#include "startup/station.h"

namespace talven {

namespace {

// The message file, open from start-up to the end of the run.
TextFile g_messages;

bool is_separator(const char* piece) {
  return piece[0] == '#' || piece[0] == ';';
}

void write_text(const std::string& s) {
  std::fwrite(s.data(), 1, std::strlen(s.c_str()), stdout);
}

}  // namespace

bool open_messages(std::string_view dos_path) {
  return open_text(g_messages, dos_path);
}

void close_messages() { close_text(g_messages); }

void show_block(int n) {
  if (n < 1 || !text_is_open(g_messages)) return;
  rewind_text(g_messages);
  char piece[kMessagePiece + 1];
  int block = 0;
  bool in_block = false;
  while (read_piece(g_messages, piece, kMessagePiece) > 0) {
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

void show_line(int n) {
  if (n < 1 || !text_is_open(g_messages)) return;
  rewind_text(g_messages);
  char piece[kMessagePiece + 1];
  int line = 0;
  while (read_piece(g_messages, piece, kMessagePiece) > 0) {
    if (is_separator(piece)) continue;
    if (++line == n) {
      expand_text(cut_comment(piece).c_str());
      std::fputc(' ', stdout);
      return;
    }
  }
}

void end_run_cannot_open(const std::string& path) {
  std::printf("%s ", path.c_str());
  show_block(4);
  show_block(2);
  end_run(kStatusFailure);
}

void expand_text(const char* text) {
  const char* run = text;
  const char* p = text;
  for (; *p != '\0'; ++p) {
    if (*p != '$') continue;
    std::fwrite(run, 1, static_cast<size_t>(p - run), stdout);
    char code = p[1];
    if (code == '\0') return;
    switch (code) {
      case '$': std::fputc('$', stdout); break;
      case 'I': write_text(g_settings.text_i); break;
      case 'O': write_text(g_settings.own_call); break;
      case 'U': write_text(g_settings.text_u); break;
      case 'V': write_text(g_settings.text_v); break;
      case 'W': std::fputc('\n', stdout); break;
      case 'c': write_text(g_settings.text_c); break;
      default: break;
    }
    ++p;
    run = p + 1;
  }
  std::fwrite(run, 1, static_cast<size_t>(p - run), stdout);
}

}  // namespace talven
