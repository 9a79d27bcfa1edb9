#include "startup/station.h"

#include "messages/messages.h"
#include "platform/ascii.h"
#include "platform/text_file.h"
#include "startup/settings.h"

namespace talven {

std::string cut_comment(std::string_view text) {
  size_t stop = 0;
  while (stop < text.size() && text[stop] != '\0' && text[stop] != '\n' &&
         text[stop] != ';' && text[stop] != '#') {
    ++stop;
  }
  return std::string(text.substr(0, stop));
}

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

void load_station_file() {
  TextFile station;
  if (!open_text(station, g_settings.station_path)) {
    end_run_cannot_open(g_settings.station_path);
  }
  char piece[kStationPiece + 1];
  int line = 0;
  while (read_piece(station, piece, kStationPiece) > 0) {
    if (piece[0] == '#') continue;
    switch (line) {
      case 0: g_settings.own_call = own_call_from_line(piece); break;
      case 3: g_settings.text_c = cut_comment(piece); break;
      case 4: g_settings.wp_home = cut_comment(piece); break;
      case 10: g_settings.text_v = cut_comment(piece); break;
      default: break;
    }
    if (++line > 10) break;
  }
  close_text(station);
}

}  // namespace talven
