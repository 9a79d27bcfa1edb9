#include "settings/station.h"

#include "base/ascii.h"
#include "base/comment.h"
#include "platform/text_file.h"

namespace talven {

std::string own_call_from_line(std::string_view line) {
  std::string call = cut_comment(line);
  size_t n = 0;
  while (n < call.size()) {
    if (!is_ascii_alnum(call[n])) break;
    call[n] = to_ascii_upper(call[n]);
    ++n;
  }
  call.resize(n);
  return call;
}

bool load_station_file(std::string_view path, Settings& settings) {
  TextFile station;
  if (!station.open(path)) return false;
  char piece[kStationPiece + 1];
  int line = 0;
  // Lines after counted line 10 are never used, so the reading stops there.
  while (station.read_piece(piece, kStationPiece) > 0) {
    if (piece[0] == '#') continue;
    switch (line) {
      case 0: settings.texts.own_call = own_call_from_line(piece); break;
      case 3: settings.texts.text_c = cut_comment(piece); break;
      case 4: settings.wp_home = cut_comment(piece); break;
      case 10: settings.texts.text_v = cut_comment(piece); break;
      default: break;
    }
    if (++line > 10) break;
  }
  return true;
}

}  // namespace talven
