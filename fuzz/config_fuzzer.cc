// Fuzzes the configuration file: both readings (values 1 and 2 in pieces of
// 80, the message-file choice in pieces of 255) and the opening of the
// chosen message file.  The input is the configuration file; its first byte
// also picks `message_set`, so the choice is tried past the third value line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/comment.h"
#include "display/messages.h"
#include "fuzz_support.h"
#include "platform/text_file.h"
#include "settings/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talven;
  fuzz::set_up();
  fuzz::clear_work_dir();
  fuzz::put_file("talven.CFG",
                 std::string_view(reinterpret_cast<const char*>(data), size));
  fuzz::put_file("MSG.TXT", fuzz::kFuzzMessages);
  const int8_t set = size > 0 ? static_cast<int8_t>(data[0] % 8 - 1) : 0;
  fuzz::run_in_work_dir([&] {
    TextFile config;
    std::string config_path, station, root, chosen;
    const EnvironmentReader no_environment = [](const char*) -> const char* {
      return nullptr;
    };
    if (!open_configuration(fuzz::work_dir() + "talven.EXE", no_environment,
                            config, config_path)) {
      return;
    }
    read_config_value(config, station);
    read_config_value(config, root);
    choose_message_file(config, set, chosen);
    StationTexts texts;
    MessageFile messages(texts);
    if (messages.open(clean_value(chosen))) messages.show_block(10);
  });
  return 0;
}
