// Fuzzes `index_block_start` over an arbitrary block index and key.  The
// input is split at the first line "@@": the key (its first six bytes, as
// a search holds a key) and the index file.  A position it returns must be
// a non-negative multiple of the block size below 2^31.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "format/block_index.h"
#include "format/call_key.h"
#include "fuzz_support.h"
#include "lookup/block_index.h"
#include "platform/file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talven;
  std::vector<std::string_view> pieces = fuzz::start_input(data, size);
  if (pieces.size() < 2) return 0;
  // Any six bytes as the key, as a search holds them.
  CallKey key;
  std::memcpy(key.bytes.data(), pieces[0].data(),
              std::min(pieces[0].size(), key.bytes.size()));
  fuzz::put_file("CALLBK/CALLBKC.IDX", pieces[1]);
  fuzz::run_in_work_dir([&] {
    const FileHandle index = open_read_only("CALLBK/CALLBKC.IDX");
    const std::optional<BlockStart> start = index_block_start(index, key);
    if (!start) return;
    // A start is a whole number of blocks within the entries the header
    // names.
    const IndexHeader header = parse_index_header(pieces[1].data());
    if (start->position < 0 || start->block_size != header.block_size ||
        start->position % header.block_size != 0 ||
        start->position / header.block_size >=
            std::max<int64_t>(header.entry_count, 1)) {
      std::abort();
    }
  });
  return 0;
}
