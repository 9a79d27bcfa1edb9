// The run of the program from start to exit.
//
// One run serves one call: start-up (configuration, message file, station
// file), the heading, the lookup of the fifth argument, then the exit.  A
// step that cannot go on prints its notice and ends the run on the spot
// through `end_run`; nothing is reported back up the chain.
#ifndef TALVEN_STARTUP_RUN_H_
#define TALVEN_STARTUP_RUN_H_

namespace talven {

// Exit statuses of a run.
constexpr int kStatusOk = 0;       // a record, the not-found notice, or a
                                   // cross-reference chain ending in either
constexpr int kStatusFailure = 1;  // the run ended on a failure notice
constexpr int kStatusUsage = 2;    // the usage banner was printed

// Version text, printed only by the usage banner.
inline constexpr const char* kVersion = "1.0";

// Thrown by `end_run` and caught by `run_program`, which turns it into the
// exit status; so a test or a fuzzer can end a run without ending the
// process.
struct RunEnded {
  int status;
};

// Ends the run: flushes standard output and throws RunEnded{status}.
[[noreturn]] void end_run(int status);

// Prints the usage banner: an empty line, the banner line with the version,
// an empty line, the usage line and an empty line.
void print_usage_banner();

// Clears everything that one run leaves behind (the settings record, the
// open message file, the count of cross-references followed), so a new run
// starts as a fresh process would.
void reset_run_state();

// Runs the program for the argument vector and returns the exit status:
// kStatusUsage after the usage banner (fewer than five arguments, no file is
// opened), otherwise the status of the run.  Never throws RunEnded.
int run_program(int argc, char** argv);

}  // namespace talven

#endif  // TALVEN_STARTUP_RUN_H_
