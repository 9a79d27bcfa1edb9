// In-process throughput of lookups on a laid-out installation.
//
//   talven_bench INSTALL NAME=CALL... [--benchmark_... options]
//
// INSTALL is a directory holding talven.CFG (and everything it names), as
// bench/run lays it out.  For each NAME=CALL two benchmarks run:
// search/NAME calls search_book for the call the way lookup_call does (the
// book chosen by the first letter, the US key formed), after the
// configuration, message file and station file have been read once;
// run/NAME runs the whole program (start-up, heading, lookup) through
// run_program.  The program looks for its configuration beside its own
// executable and then by the bare name in the current directory, so for
// run/NAME the benchmark works in INSTALL, which must also hold bench.CFG
// (the bare name for talven_bench), a copy of talven.CFG.  Standard output, where the program prints, goes to
// /dev/null, and so does the console reporter's: ask for the figures with
// --benchmark_out=FILE.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "search/book_search.h"
#include "search/call_key.h"
#include "startup/config.h"
#include "startup/run.h"
#include "startup/station.h"

namespace {

struct Lookup {
  std::string name;
  std::string call;
};

std::string g_program;  // INSTALL/talven: its configuration is beside it

// Reads the configuration, the message file and the station file as a run
// does before its lookup.  Returns false when a step ended the run.
bool start_up() {
  try {
    talven::reset_run_state();
    talven::open_configuration(g_program);
    talven::open_message_file();
    talven::load_station_file();
    return true;
  } catch (const talven::RunEnded&) {
    return false;
  }
}

void search(benchmark::State& state, const Lookup& lookup) {
  if (!start_up()) {
    state.SkipWithError("the installation does not start up");
    return;
  }
  std::string call = lookup.call;
  for (char& c : call) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  const talven::BookKind kind = talven::book_for_call(call.c_str());
  char key[talven::kKeyHolderSize] = {};
  if (kind == talven::BOOK_US && talven::normalize_us_call(key, call.c_str()) != 1) {
    state.SkipWithError("not a US call");
    return;
  }
  const char* searched = kind == talven::BOOK_US ? key : call.c_str();
  for (auto _ : state) {
    try {
      talven::reset_search_state();
      talven::search_book(kind, searched);
    } catch (const talven::RunEnded&) {
      state.SkipWithError("the search ended the run");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void whole_run(benchmark::State& state, const Lookup& lookup) {
  std::vector<std::string> args = {g_program, "A", "B", "C", "D", lookup.call};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto _ : state) {
    args[5] = lookup.call;  // the run upper-cases its own copy; keep ours
    argv[5] = args[5].data();
    if (talven::run_program(6, argv.data()) != talven::kStatusOk) {
      state.SkipWithError("the run failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || std::strncmp(argv[1], "--", 2) == 0) {
    std::fputs("usage: talven_bench INSTALL NAME=CALL... [--benchmark_... options]\n", stderr);
    return 2;
  }
  g_program = std::string(argv[1]) + "/talven";
  std::vector<Lookup> lookups;
  std::vector<char*> rest = {argv[0]};
  for (int i = 2; i < argc; ++i) {
    const char* eq = std::strchr(argv[i], '=');
    if (std::strncmp(argv[i], "--", 2) != 0 && eq != nullptr) {
      lookups.push_back({std::string(argv[i], static_cast<size_t>(eq - argv[i])), std::string(eq + 1)});
    } else {
      rest.push_back(argv[i]);
    }
  }
  int rest_count = static_cast<int>(rest.size());
  benchmark::Initialize(&rest_count, rest.data());
  if (benchmark::ReportUnrecognizedArguments(rest_count, rest.data())) return 2;
  if (chdir(argv[1]) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
  for (const Lookup& l : lookups) {
    benchmark::RegisterBenchmark(("search/" + l.name).c_str(), search, l);
    benchmark::RegisterBenchmark(("run/" + l.name).c_str(), whole_run, l);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
