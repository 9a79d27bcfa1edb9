// The run of the program from start to exit.
//
// One run serves one call: start-up (configuration, message file, station
// file), the heading, the lookup of the fifth argument, the record or the
// notice the lookup ends in, and the WP text after a record.  The run owns
// everything a run holds (the settings, the open message file), prints
// every notice, and alone decides the exit status.
#ifndef TALVEN_APP_RUN_H_
#define TALVEN_APP_RUN_H_

namespace talven {

// Exit statuses of a run.
constexpr int kStatusOk = 0;       // a record, the not-found notice, or a
                                   // cross-reference chain ending in either
constexpr int kStatusFailure = 1;  // the run ended on a failure notice, or
                                   // standard output could not be written
constexpr int kStatusUsage = 2;    // the usage banner was printed

// Version text, printed only by the usage banner.
inline constexpr const char* kVersion = "1.0";

// Runs the program for the argument vector and returns the exit status:
// kStatusUsage after the usage banner (fewer than five arguments; no file
// is opened), otherwise kStatusOk or kStatusFailure as above.  Standard
// output is flushed before it returns; when a write or that flush failed,
// the status is kStatusFailure whatever the run ended in, the banner
// included.
int run_program(int argc, char** argv);

}  // namespace talven

#endif  // TALVEN_APP_RUN_H_
