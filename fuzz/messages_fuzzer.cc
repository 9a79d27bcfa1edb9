// Fuzzes the message file: every block and line number in use and a few
// past them, with station texts that hold '$' and '%' so a code that prints
// a field is exercised on hostile text; and `expand_text` over the input
// itself.
#include <cstddef>
#include <cstdint>
#include <string>

#include "display/messages.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talven;
  fuzz::set_up();
  fuzz::clear_work_dir();
  std::string text(reinterpret_cast<const char*>(data), size);
  fuzz::put_file("MSG.TXT", text);
  fuzz::run_in_work_dir([&] {
    StationTexts texts;
    texts.own_call = "N0CALL";
    texts.text_c = "%s%n%x$W";
    texts.text_v = "$$%n";
    texts.text_i = std::string(300, 'I');
    texts.text_u = "\x80\xff";
    MessageFile messages(texts);
    if (!messages.open("MSG.TXT")) return;
    for (int n = -1; n <= 21; ++n) {
      messages.show_block(n);
      messages.show_line(n);
    }
    messages.expand_text(text.c_str());
  });
  return 0;
}
