#include "settings/config.h"

#include "base/ascii.h"
#include "base/comment.h"
#include "platform/self_path.h"

namespace talven {

namespace {

// Index of the first character of the file-name part of a path.
size_t file_name_start(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? 0 : slash + 1;
}

}  // namespace

std::string make_config_name(std::string_view program_path) {
  const size_t dot = program_path.find('.', file_name_start(program_path));
  std::string name(program_path.substr(0, dot));
  name += ".CFG";
  return name;
}

std::string bare_config_name(std::string_view config_path) {
  const size_t name_start = file_name_start(config_path);
  size_t dot = config_path.find('.', name_start);
  if (dot == std::string_view::npos) dot = config_path.size();
  size_t from = dot;
  while (from > name_start && is_ascii_alnum(config_path[from - 1])) --from;
  return std::string(config_path.substr(from));
}

bool open_configuration(std::string_view program_path,
                        EnvironmentReader environment, TextFile& config,
                        std::string& config_path) {
  config_path = make_config_name(program_path);
  if (config.open(config_path)) return true;
  const std::string bare = bare_config_name(config_path);
  const char* path_list = environment("PATH");
  config_path = find_on_search_path(bare, path_list != nullptr ? path_list : "");
  if (config_path.empty()) {
    // Found nowhere the program has always looked: the defaults that init
    // and the package make, by the same bare name.
    const DefaultConfigDirs dirs = default_config_dirs(environment);
    config_path = find_in_directories(bare, {dirs.user, dirs.system});
  }
  return config.open(config_path);
}

bool read_config_value(TextFile& config, std::string& field) {
  char piece[kFirstReadingPiece + 1];
  while (config.read_piece(piece, kFirstReadingPiece) > 0) {
    std::string value = clean_value(piece);
    if (!value.empty()) {
      field = value;
      return true;
    }
  }
  field.clear();
  return false;
}

bool choose_message_file(TextFile& config, int8_t message_set,
                         std::string& destination) {
  config.rewind();
  char piece[kSecondReadingPiece + 1];
  int value_lines = 0;
  int candidate = 0;
  std::string fallback;
  while (config.read_piece(piece, kSecondReadingPiece) > 0) {
    const char* p = piece;
    while (*p == ' ') ++p;
    if (*p == '#' || *p == ';' || *p == '\n') continue;
    ++value_lines;
    if (value_lines <= 2) continue;
    bool take;
    if (value_lines == 3) {
      take = message_set == 0;
      if (!take) fallback = p;
    } else {
      ++candidate;
      take = message_set == candidate;
    }
    if (take) {
      destination = p;
      return true;
    }
  }
  destination = fallback;
  return false;
}

std::string read_configuration(TextFile& config, Settings& settings) {
  read_config_value(config, settings.station_path);
  read_config_value(config, settings.book_root);
  std::string chosen;
  choose_message_file(config, settings.message_set, chosen);
  return clean_value(chosen);
}

}  // namespace talven
