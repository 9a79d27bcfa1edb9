#include "startup/config.h"

#include <cstdio>
#include <cstdlib>

#include "messages/messages.h"
#include "platform/ascii.h"
#include "platform/self_path.h"
#include "startup/run.h"
#include "startup/settings.h"

namespace talven {

namespace {

// Index of the first character of the file-name part of a path.
size_t file_name_start(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? 0 : slash + 1;
}

}  // namespace

std::string make_config_name(std::string_view program_path) {
  size_t dot = program_path.find('.', file_name_start(program_path));
  std::string name(program_path.substr(0, dot));
  name += ".CFG";
  return name;
}

std::string bare_config_name(std::string_view config_path) {
  size_t name_start = file_name_start(config_path);
  size_t dot = config_path.find('.', name_start);
  if (dot == std::string_view::npos) dot = config_path.size();
  size_t from = dot;
  while (from > name_start && is_ascii_alnum(config_path[from - 1])) --from;
  return std::string(config_path.substr(from));
}

std::string clean_value(std::string_view line) {
  size_t i = 0;
  while (i < line.size()) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (!((c >= 0x01 && c <= 0x14) || c >= 0x80)) break;
    ++i;
  }
  size_t stop = i;
  while (stop < line.size() && line[stop] != '\0' && line[stop] != '\n' &&
         line[stop] != ';' && line[stop] != '#') {
    ++stop;
  }
  while (stop > i && line[stop - 1] == ' ') --stop;
  return std::string(line.substr(i, stop - i));
}

bool read_config_value(TextFile& config, std::string& field) {
  char piece[kFirstReadingPiece + 1];
  while (read_piece(config, piece, kFirstReadingPiece) > 0) {
    std::string value = clean_value(piece);
    if (!value.empty()) {
      field = value;
      return true;
    }
  }
  field.clear();
  return false;
}

void open_configuration(std::string_view program_path) {
  TextFile config;
  g_settings.config_path = make_config_name(program_path);
  if (!open_text(config, g_settings.config_path)) {
    const char* path_list = std::getenv("PATH");
    g_settings.config_path =
        find_on_search_path(bare_config_name(g_settings.config_path),
                            path_list != nullptr ? path_list : "");
    if (!open_text(config, g_settings.config_path)) {
      std::printf("%s Config file cannot be opened.\n\n",
                  g_settings.config_path.c_str());
      end_run(kStatusFailure);
    }
  }
  read_config_value(config, g_settings.station_path);
  read_config_value(config, g_settings.book_root);
}

bool choose_message_file(std::string& destination) {
  TextFile config;
  if (!open_text(config, g_settings.config_path)) {
    std::printf("Cannot open %s", g_settings.config_path.c_str());
    end_run(kStatusFailure);
  }
  char piece[kSecondReadingPiece + 1];
  int value_lines = 0;
  int candidate = 0;
  std::string fallback;
  while (read_piece(config, piece, kSecondReadingPiece) > 0) {
    const char* p = piece;
    while (*p == ' ') ++p;
    if (*p == '#' || *p == ';' || *p == '\n') continue;
    ++value_lines;
    if (value_lines <= 2) continue;
    bool take;
    if (value_lines == 3) {
      take = g_settings.message_set == 0;
      if (!take) fallback = p;
    } else {
      ++candidate;
      take = g_settings.message_set == candidate;
    }
    if (take) {
      destination = p;
      return true;
    }
  }
  destination = fallback;
  return false;
}

void open_message_file() {
  std::string chosen;
  choose_message_file(chosen);
  std::string name = clean_value(chosen);
  if (!open_messages(name)) {
    std::printf("Cannot open %s", name.c_str());
    end_run(kStatusFailure);
  }
}

}  // namespace talven
