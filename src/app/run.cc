#include "app/run.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <variant>

#include "display/messages.h"
#include "display/record.h"
#include "format/record.h"
#include "lookup/book_search.h"
#include "lookup/wp_lookup.h"
#include "platform/clock.h"
#include "platform/self_path.h"
#include "platform/text_file.h"
#include "settings/config.h"
#include "settings/settings.h"
#include "settings/station.h"

namespace talven {

namespace {

void print_usage_banner() {
  std::fputs("\n", stdout);
  std::printf("TALVEN.EXE Version %s - callbook lookup\n", kVersion);
  std::fputs("\nIncorrect usage, please see doc file.\n", stdout);
  std::fputs("\n", stdout);
}

// A file that cannot be opened: its path as composed, message blocks 4
// and 2.
void print_cannot_open(const std::string& path, MessageFile& messages) {
  std::printf("%s ", path.c_str());
  messages.show(MessageBlock::kCannotOpen);
  messages.show(MessageBlock::kFailureEnd);
}

// Shows the WP text after a record.  Returns the run's status.
int show_wp(const WpResult& wp, MessageFile& messages) {
  if (const auto* text = std::get_if<WpText>(&wp)) {
    messages.show(MessageLine::kWpText);
    std::fwrite(text->text.data(), 1, text->text.size(), stdout);
    std::fputs("\n\n", stdout);
  } else if (const auto* missing = std::get_if<WpCannotOpen>(&wp)) {
    std::printf("Cannot open %s\n", missing->path.c_str());
    return kStatusFailure;
  }
  return kStatusOk;
}

// Shows what the lookup ended in, and after a record its WP text.
// Returns the run's status.
int show_lookup(const LookupResult& result, const Settings& settings,
                MessageFile& messages) {
  for (int i = 0; i < result.cross_references_followed; ++i) {
    messages.show(MessageBlock::kCrossReference);
  }
  return std::visit(
      [&](const auto& end) -> int {
        using End = std::decay_t<decltype(end)>;
        if constexpr (std::is_same_v<End, Found>) {
          print_record(end.line.c_str(), messages, local_year);
          return show_wp(
              wp_lookup(settings.wp_home, record_call(end.line.c_str())),
              messages);
        } else if constexpr (std::is_same_v<End, NotFound>) {
          messages.show(MessageBlock::kNotFound);
          return kStatusOk;
        } else if constexpr (std::is_same_v<End, CannotOpen>) {
          print_cannot_open(end.path, messages);
          return kStatusFailure;
        } else if constexpr (std::is_same_v<End, IndexUnreadable>) {
          messages.show(MessageBlock::kDamaged);
          std::printf("%s \n", end.path.c_str());
          messages.show(MessageBlock::kFailureEnd);
          return kStatusFailure;
        } else {
          // Damaged; a cross-reference never ends a lookup.
          messages.show(MessageBlock::kDamaged);
          messages.show(MessageBlock::kFailureEnd);
          return kStatusFailure;
        }
      },
      result.end);
}

int run(int argc, char** argv) {
  // The call is the fifth argument; with fewer there is nothing to look
  // up, and the banner is all a run can usefully give.
  if (argc < 6) {
    print_usage_banner();
    return kStatusUsage;
  }
  Settings settings;
  MessageFile messages(settings.texts);
  {
    // Both readings of the configuration read the one open file.
    TextFile config;
    const EnvironmentReader environment = [](const char* name) -> const char* {
      return std::getenv(name);
    };
    if (!open_configuration(program_path(argv[0]), environment, config,
                            settings.config_path)) {
      std::printf("%s Config file cannot be opened.\n\n",
                  settings.config_path.c_str());
      return kStatusFailure;
    }
    const std::string name = read_configuration(config, settings);
    if (!messages.open(name)) {
      std::printf("Cannot open %s", name.c_str());
      return kStatusFailure;
    }
  }
  if (!load_station_file(settings.station_path, settings)) {
    print_cannot_open(settings.station_path, messages);
    return kStatusFailure;
  }
  messages.show(MessageBlock::kHeading);
  return show_lookup(lookup_call(argv[5], settings.book_root), settings,
                     messages);
}

}  // namespace

int run_program(int argc, char** argv) {
  const int status = run(argc, argv);
  // The output is in the stream's buffer until here, unless it outgrew it.
  // A write that failed, now or earlier in the run (a full disk, a device
  // that takes nothing), leaves the stream's error mark, so the caller
  // that reads the status learns that the text it got is not whole.
  // Asking costs no system call.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return kStatusFailure;
  return status;
}

}  // namespace talven
