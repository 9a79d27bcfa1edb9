// Fuzzes a whole run: `run_program` over an installation whose files are
// cut from the input.  The input is split at each line "@@": the call, the
// configuration file (found as run.CFG in the current directory), the
// station file, the message file, the US index and book, the UK, Italian
// and Canadian books, WP_SYS.NDX and WP.SYS, in this order.  A piece that
// the input does not reach leaves its file missing.  Paths in the seeds are
// relative to the work directory: book root ".\", WP home ".".
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "app/run.h"

namespace {

const char* const kFiles[] = {
    "run.CFG",
    "STATION.DAT",
    "MSG.TXT",
    "CALLBK/CALLBKC.IDX",
    "CALLBK/CALLBKC.DAT",
    "DXBOOKS/UK.CBK",
    "DXBOOKS/ITALY.CBK",
    "DXBOOKS/CANADA.CBK",
    "wp/WP_SYS.NDX",
    "wp/WP.SYS",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talven;
  std::vector<std::string_view> pieces = fuzz::start_input(data, size);
  // An argument cannot hold a zero byte: the call ends at the first one.
  std::string call(pieces[0].substr(0, pieces[0].find('\0')));
  for (size_t i = 1; i < pieces.size() && i <= std::size(kFiles); ++i) {
    fuzz::put_file(kFiles[i - 1], pieces[i]);
  }
  std::vector<std::string> args = {"talven", "A", "B", "C", "D", call};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  fuzz::run_in_work_dir([&] { run_program(6, argv.data()); });
  return 0;
}
