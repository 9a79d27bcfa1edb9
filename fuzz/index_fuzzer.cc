// Fuzzes `index_block_start` over an arbitrary block index and key.  The
// input is split at the first line "@@": the key (up to seven bytes in an
// eight-byte key holder) and the index file.  A position it returns must be
// a non-negative multiple of the block size below 2^31.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "messages/messages.h"
#include "search/block_index.h"
#include "search/call_key.h"
#include "startup/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talven;
  std::vector<std::string_view> pieces = fuzz::start_input(data, size);
  if (pieces.size() < 2) return 0;
  char key[kKeyHolderSize + 1] = {};
  std::memcpy(key, pieces[0].data(),
              std::min(pieces[0].size(), size_t{kKeyHolderSize - 1}));
  fuzz::put_file("CALLBK/CALLBKC.IDX", pieces[1]);
  fuzz::put_file("MSG.TXT", fuzz::kFuzzMessages);
  fuzz::run_guarded([&] {
    g_settings.book_root = "";
    if (!open_messages("MSG.TXT")) return;
    const int32_t start = index_block_start(key);
    const int64_t block = g_index_header.block_size;
    if (start < 0 || block < 1 || start % block != 0 ||
        start / block >= std::max<int64_t>(g_index_header.entry_count, 1)) {
      std::abort();
    }
  });
  return 0;
}
