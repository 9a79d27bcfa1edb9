#include "display/messages.h"

#include <cstdio>

#include "base/comment.h"

namespace talven {

void MessageFile::show_block(int n) {
  if (n < 1 || !file_.is_open()) return;
  // The walk stops at the first piece past block n: the separator that
  // ends it, or the first piece of the next block.
  walk_message_file(file_, [this, n](const MessagePiece& piece) {
    if (piece.separator) return piece.block < n;
    if (piece.block > n) return false;
    if (piece.block == n) expand_text(piece.text);
    return true;
  });
}

void MessageFile::show_line(int n) {
  if (n < 1 || !file_.is_open()) return;
  walk_message_file(file_, [this, n](const MessagePiece& piece) {
    if (piece.separator || piece.line != n) return true;
    expand_text(cut_comment(piece.text).c_str());
    std::fputc(' ', stdout);
    return false;
  });
}

namespace {

// Where the message file's texts go: standard output.
struct ToStandardOutput {
  void operator()(const char* data, size_t size) const { std::fwrite(data, 1, size, stdout); }
  void operator()(char c) const { std::fputc(c, stdout); }
};

}  // namespace

void MessageFile::expand_text(const char* text) const {
  expand_codes(text, texts_, ToStandardOutput{});
}

}  // namespace talven
