// Shared support of the fuzz targets.
//
// Every target runs the program's readers in-process over files cut from
// the fuzz input.  The files go into one temporary directory per fuzzing
// process, which is the current directory while an input runs, so
// installations made of relative paths work.  Standard output goes to
// /dev/null: the readers print a lot, and only what they read or write out of
// bounds matters here.  Nothing carries over from one input to the next: the
// readers keep no state of their own.
#ifndef TALVEN_FUZZ_FUZZ_SUPPORT_H_
#define TALVEN_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace talven::fuzz {

// The per-process directory, made on first use and removed at exit.  Ends
// with '/'.
const std::string& work_dir();

// Sends standard output to /dev/null, empties PATH and makes work_dir().
// Idempotent; every target calls it before its first input.
void set_up();

// Removes everything below work_dir().
void clear_work_dir();

// Writes `contents` to work_dir() + `relative`, creating parent directories.
void put_file(const std::string& relative, std::string_view contents);

// Splits `data` at every occurrence of `separator`.  The pieces keep their
// bytes; with no separator the whole input is one piece.
std::vector<std::string_view> split_input(const uint8_t* data, size_t size,
                                          std::string_view separator);

// The start of every input of the targets that cut several files from it:
// set_up(), clear_work_dir(), then the input split at "\n@@\n".
std::vector<std::string_view> start_input(const uint8_t* data, size_t size);

// Runs `body` with work_dir() as the current directory, then flushes
// standard output and goes back to the previous current directory.
void run_in_work_dir(const std::function<void()>& body);

// Ends the fuzzing process as a finding, naming `what`, unless `holds`:
// for the properties a parser promises beyond not crashing.
void expect(bool holds, const char* what);

// Expects of `line`, a line an import made, what the book needs of it:
// one line of fewer than 255 bytes with its line feed, of 15 fields (a
// record) or, where `reference` allows, of 2 (a cross-reference).
void expect_book_line(std::string_view line, bool reference);

// True when `text` is whole UTF-8: every sequence complete, none overlong,
// no surrogate, nothing past U+10FFFF.
bool whole_utf8(std::string_view text);

// A message file in which every block and line in use is present, the
// heading with all of its codes.
extern const char* const kFuzzMessages;

}  // namespace talven::fuzz

#endif  // TALVEN_FUZZ_FUZZ_SUPPORT_H_
