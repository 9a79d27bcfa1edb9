// In-process throughput of lookups on a laid-out installation.
//
//   talven_bench INSTALL NAME=CALL... [--benchmark_... options]
//
// INSTALL is a directory holding talven.CFG (and everything it names), as
// bench/run lays it out.  For each NAME=CALL two benchmarks run:
// search/NAME looks the call up with lookup_call (the book chosen by the
// first letter, the US key formed, cross-references followed) in the book
// root that the configuration names; run/NAME runs the whole program
// (start-up, heading, lookup, record, WP text) through run_program.  The program looks for its configuration beside its own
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
#include <variant>
#include <vector>

#include "app/run.h"
#include "lookup/book_search.h"

namespace {

struct Lookup {
  std::string name;
  std::string call;
  std::string program;    // INSTALL/talven: its configuration is beside it
  std::string book_root;  // value 2 of that configuration
};

// The book root of the installation: value 2 of its configuration file,
// read as the program reads it.
bool read_book_root(const std::string& install, std::string& book_root) {
  std::FILE* config = std::fopen((install + "/talven.CFG").c_str(), "r");
  if (config == nullptr) return false;
  char line[256];
  int values = 0;
  while (std::fgets(line, sizeof line, config) != nullptr) {
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (text.empty() || text[0] == ';' || text[0] == '#') continue;
    if (++values == 2) book_root = text;
  }
  std::fclose(config);
  return values >= 2;
}

// search/NAME: one lookup, as the run makes it after start-up.
void search(benchmark::State& state, const Lookup& lookup) {
  for (auto _ : state) {
    talven::LookupResult result = talven::lookup_call(lookup.call, lookup.book_root);
    benchmark::DoNotOptimize(result);
    if (std::holds_alternative<talven::Damaged>(result.end) ||
        std::holds_alternative<talven::CannotOpen>(result.end)) {
      state.SkipWithError("the lookup failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void whole_run(benchmark::State& state, const Lookup& lookup) {
  std::vector<std::string> args = {lookup.program, "A", "B", "C", "D", lookup.call};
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
  const std::string program = std::string(argv[1]) + "/talven";
  std::string book_root;
  if (!read_book_root(argv[1], book_root)) {
    std::fprintf(stderr, "talven_bench: no book root in %s/talven.CFG\n", argv[1]);
    return 1;
  }
  std::vector<Lookup> lookups;
  std::vector<char*> rest = {argv[0]};
  for (int i = 2; i < argc; ++i) {
    const char* eq = std::strchr(argv[i], '=');
    if (std::strncmp(argv[i], "--", 2) != 0 && eq != nullptr) {
      lookups.push_back({std::string(argv[i], static_cast<size_t>(eq - argv[i])),
                         std::string(eq + 1), program, book_root});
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
