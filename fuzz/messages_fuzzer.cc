// Fuzzes the message file: every block and line number in use and a few
// past them, with station texts that hold '$' and '%' so a code that prints
// a field is exercised on hostile text; and `expand_text` over the input
// itself.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "messages/messages.h"
#include "startup/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talven;
  fuzz::set_up();
  fuzz::clear_work_dir();
  std::string text(reinterpret_cast<const char*>(data), size);
  fuzz::put_file("MSG.TXT", text);
  fuzz::run_guarded([&] {
    g_settings.own_call = "N0CALL";
    g_settings.text_c = "%s%n%x$W";
    g_settings.text_v = "$$%n";
    g_settings.text_i = std::string(300, 'I');
    g_settings.text_u = "\x80\xff";
    if (!open_messages("MSG.TXT")) return;
    for (int n = -1; n <= 21; ++n) {
      show_block(n);
      show_line(n);
    }
    expand_text(text.c_str());
  });
  return 0;
}
