// Whole runs over damaged installations: for every file the program opens,
// each kind of damage a hand-edited or badly built file can carry, with the
// notice and exit status the run must end with.  Every run must end within
// 2 seconds (more in a sanitized build: this guards against a hang) and
// leave every file of the installation as it was.
//
// The installation is small and fully known: a US book of ten records with
// an index of 128-byte blocks, three DX books of a few records each, and WP
// files for every record's call.  Each book holds one record that the rows
// look up (K3ABC, G3ABC, I1ABC, VE3ABC); a found record shows as
// "FOUND-<call>" (record field 8) followed by its WP text "WP-<call>".  The
// messages are the markers of the test installation (B2, B4, ..., L18,
// "HEAD N0CALL").  In the texts of a row, "{R}" stands for the installation
// directory with its trailing separator ('/', or '\' on Windows).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "testing/books.h"
#include "testing/installation.h"

namespace talven {
namespace {

namespace fs = std::filesystem;
using testing::Installation;

constexpr const char* kConfig = "talven.CFG";
constexpr const char* kStation = "STATION.DAT";
constexpr const char* kMessages = "MSG.TXT";
constexpr const char* kIndex = "CALLBK/CALLBKC.IDX";
constexpr const char* kUsBook = "CALLBK/CALLBKC.DAT";
constexpr const char* kUkBook = "DXBOOKS/UK.CBK";
constexpr const char* kItalyBook = "DXBOOKS/ITALY.CBK";
constexpr const char* kCanadaBook = "DXBOOKS/CANADA.CBK";
constexpr const char* kWpIndex = "wp/WP_SYS.NDX";
constexpr const char* kWpRecords = "wp/WP.SYS";

constexpr int kBlockSize = 128;

// A record line: the call field, then fields 1 to 12; field 5 is day 32 of
// 95 (February 1, 1995 by the backward rule until 2095), field 8 names the
// record.
std::string record(const std::string& field0, const std::string& name) {
  return field0 + ",F1,F2,F3,,95032,,,FOUND-" + name + ",F9,,F11,F12\n";
}

// US book lines in key order (suffix, digit, prefix); K 3ABC is line 3, so
// the index places it in block 1.
const std::vector<std::string> kUsLines = {
    record("K 2AAA", "K2AAA"),  record("W 5AAB", "W5AAB"),
    record("N 7AAC", "N7AAC"),  record("K 3ABC", "K3ABC"),
    record("KA3ABC", "KA3ABC"), record("N 4ABD", "N4ABD"),
    record("W 1AW ", "W1AW"),   record("K 1BB ", "K1BB"),
    record("W 2XYZ", "W2XYZ"),  record("K 0ZZZ", "K0ZZZ"),
};
const std::vector<std::string> kUkLines = {
    record("G0AAA", "G0AAA"), record("G3ABC", "G3ABC"), "G4XRF,K3ABC\n",
    record("G5ZZZ", "G5ZZZ")};
const std::vector<std::string> kItalyLines = {record("I0AAA", "I0AAA"),
                                              record("I1ABC", "I1ABC"),
                                              record("I9ZZZ", "I9ZZZ")};
const std::vector<std::string> kCanadaLines = {record("VE1AAA", "VE1AAA"),
                                               record("VE3ABC", "VE3ABC"),
                                               record("VE9ZZZ", "VE9ZZZ")};

std::string join(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l;
  return all;
}

std::vector<std::string> reversed(std::vector<std::string> lines) {
  std::reverse(lines.begin(), lines.end());
  return lines;
}

using testing::HeaderText;

// The texts of a header whose block size and entry count are the ones the
// book needs.
HeaderText made_header() { return {.block_size = "", .entry_count = ""}; }

// The block index of `book`: entry 0 the key of the first line, entry i the
// key of the first line that begins after byte i * kBlockSize.
std::string make_index(const std::string& book,
                       const HeaderText& header = made_header(),
                       bool reverse_entries = false) {
  return testing::index_for_book(book, kBlockSize, header, reverse_entries);
}

// WP files for the calls of the records, keys in byte order, record n with
// the text "WP-<call>".
const std::vector<std::string> kWpCalls = {"G3ABC", "I1ABC", "K3ABC", "KA3ABC",
                                           "VE3ABC"};

std::string wp_entry(const std::string& key, int32_t number) {
  return testing::wp_index({{key, number}});
}

std::string make_wp_index(const std::vector<std::string>& keys) {
  std::string out;
  for (size_t i = 0; i < keys.size(); ++i) {
    // Each key names the record of its call in kWpCalls.
    auto at = std::find(kWpCalls.begin(), kWpCalls.end(), keys[i]);
    int32_t number = at == kWpCalls.end()
                         ? static_cast<int32_t>(i)
                         : static_cast<int32_t>(at - kWpCalls.begin());
    out += wp_entry(keys[i], number);
  }
  return out;
}

std::string make_wp_records(
    const std::map<std::string, std::string>& texts = {}) {
  std::vector<std::string> records;
  for (const std::string& call : kWpCalls) {
    auto t = texts.find(call);
    records.push_back(t == texts.end() ? "WP-" + call : t->second);
  }
  return testing::wp_records(records, 'X');
}

// The files of an installation, by path below its directory, and the paths
// where a directory stands in a file's place.
struct Layout {
  std::map<std::string, std::string> files;
  std::set<std::string> dirs;
};

Layout base_layout() {
  Layout l;
  l.files[kConfig] = "{R}STATION.DAT\n{R}\n{R}MSG.TXT\n";
  l.files[kStation] = "N0CALL\n\n\nTEXT C\n{R}\n";
  l.files[kMessages] = testing::kMarkerMessages;
  std::string us = join(kUsLines);
  l.files[kUsBook] = us;
  l.files[kIndex] = make_index(us);
  l.files[kUkBook] = join(kUkLines);
  l.files[kItalyBook] = join(kItalyLines);
  l.files[kCanadaBook] = join(kCanadaLines);
  l.files[kWpIndex] = make_wp_index(kWpCalls);
  l.files[kWpRecords] = make_wp_records();
  return l;
}

std::string replace_all(std::string text, const std::string& from,
                        const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

using Damage = std::function<void(Layout&)>;

Damage missing(const char* file) {
  return [=](Layout& l) { l.files.erase(file); };
}
Damage directory(const char* file) {
  return [=](Layout& l) {
    l.files.erase(file);
    l.dirs.insert(file);
  };
}
Damage set(const char* file, std::string contents) {
  return [=](Layout& l) { l.files[file] = contents; };
}
Damage edit(const char* file, std::function<std::string(std::string)> change) {
  return [=](Layout& l) { l.files[file] = change(l.files[file]); };
}
Damage both(Damage a, Damage b) {
  return [=](Layout& l) {
    a(l);
    b(l);
  };
}
std::string crlf(std::string text) { return replace_all(text, "\n", "\r\n"); }
// Inserts `bytes` before the first occurrence of `before`.
std::function<std::string(std::string)> insert_before(std::string before,
                                                      std::string bytes) {
  return [=](std::string text) {
    size_t at = text.find(before);
    return at == std::string::npos ? text : text.insert(at, bytes);
  };
}
// Inserts `bytes` after the first occurrence of `after`.
std::function<std::string(std::string)> insert_after(std::string after,
                                                     std::string bytes) {
  return [=](std::string text) {
    size_t at = text.find(after);
    return at == std::string::npos ? text
                                   : text.insert(at + after.size(), bytes);
  };
}
// Cuts the text just before the line feed that follows `marker`.
std::function<std::string(std::string)> cut_before_line_feed(
    std::string marker) {
  return [=](const std::string& text) {
    const size_t marker_at = text.find(marker);
    return marker_at == std::string::npos
               ? text
               : text.substr(0, text.find('\n', marker_at));
  };
}
// Replaces the line that starts with `start` by `line`.
std::function<std::string(std::string)> replace_line(std::string start,
                                                     std::string line) {
  return [=](std::string text) {
    size_t at = text.find(start);
    if (at == std::string::npos) return text;
    size_t end = text.find('\n', at);
    return text.replace(at, end + 1 - at, line);
  };
}
// A record of `length` characters, line feed included, for `field0`.
std::string long_record(const std::string& field0, size_t length) {
  std::string line = field0 + ",";
  line += std::string(length - line.size() - 1, 'x');
  return line + "\n";
}

struct Row {
  std::string name;
  std::string call;
  Damage damage;
  std::vector<std::string> expected;  // in this order in standard output
  int status;
  std::vector<std::string> absent = {};  // nowhere in standard output
  bool exact = false;  // standard output is expected[0] and nothing else
};

// A row whose standard output must be exactly `output`.
Row exactly(std::string name, std::string call, Damage damage,
            std::string output, int status) {
  return {std::move(name),
          std::move(call),
          std::move(damage),
          {std::move(output)},
          status,
          {},
          true};
}

// A row whose standard output must hold `in_order` in this order, and none
// of `absent`.
Row containing(std::string name, std::string call, Damage damage,
               std::vector<std::string> in_order, int status,
               std::vector<std::string> absent = {}) {
  return {std::move(name),
          std::move(call),
          std::move(damage),
          std::move(in_order),
          status,
          std::move(absent),
          false};
}

const std::string kHead = "HEAD N0CALL\n";
const std::string kB6x16 = [] {
  std::string s;
  for (int i = 0; i < 16; ++i) s += "B6\n";
  return s;
}();

std::vector<std::string> found(const std::string& call) {
  return {kHead, "FOUND-" + call + "\n", "L13 M2 1, 1995\n",
          "L18 WP-" + call + "\n\n"};
}

// A UK book with a chain of `length` cross-references G4C01 -> G4C02 ->
// ... ending at G3ABC.
std::string uk_chain(int length) {
  std::vector<std::string> lines = kUkLines;
  for (int i = 1; i <= length; ++i) {
    char call[8], next[8];
    std::snprintf(call, sizeof call, "G4C%02d", i);
    std::snprintf(next, sizeof next, "G4C%02d", i + 1);
    lines.push_back(std::string(call) + "," + (i == length ? "G3ABC" : next) +
                    "\n");
  }
  std::sort(lines.begin(), lines.end(),
            [](const std::string& a, const std::string& b) {
              return a.substr(0, a.find(',')) < b.substr(0, b.find(','));
            });
  return join(lines);
}

const std::string kIndexNotice = "B8\n{R}CALLBK\\CALLBKC.IDX \nB2\n";

HeaderText header_with(std::string HeaderText::*field, std::string value) {
  HeaderText h = made_header();
  h.*field = value;
  return h;
}
Damage index_header(std::string HeaderText::*field, std::string value) {
  return [=](Layout& l) {
    l.files[kIndex] = make_index(l.files[kUsBook], header_with(field, value));
  };
}

// The rows for one book: `file`, its call and its composed path.
void add_book_rows(std::vector<Row>& rows, const char* file,
                   const std::string& call, const std::string& dos_path,
                   const std::string& field0,
                   const std::vector<std::string>& lines, bool us) {
  std::string open_notice = kHead + "{R}" + dos_path + " B4\nB2\n";
  auto row_name = [&](const char* what) {
    return std::string(us ? "US" : dos_path.substr(8, dos_path.find('.') - 8)) +
           "_book_" + what;
  };
  rows.push_back(
      exactly(row_name("missing"), call, missing(file), open_notice, 1));
  rows.push_back(
      exactly(row_name("directory"), call, directory(file), open_notice, 1));
  // An empty book: the scan reads nothing, so the call is not in it.  In
  // the US book the index sends the search to block 1, which an empty book
  // does not have.
  rows.push_back(exactly(row_name("empty"), call, set(file, ""),
                         kHead + (us ? "B8\nB2\n" : "B5\n"), us ? 1 : 0));
  // Cut in the record's line: a last line without a line feed is never
  // matched.
  rows.push_back(exactly(row_name("cut_short"), call,
                         edit(file, cut_before_line_feed(field0)),
                         kHead + "B5\n", 0));
  // Carriage returns are dropped, and each line then reads as the line and
  // an empty line; a book this small is scanned from its start, and in the
  // US book from the block start, which lies before the record.
  rows.push_back(
      containing(row_name("crlf"), call, edit(file, crlf), found(call), 0));
  // The data end at a 0x1A byte before the record.
  rows.push_back(exactly(row_name("eof_byte"), call,
                         edit(file, insert_before(field0, "\x1A")),
                         kHead + "B5\n", 0));
  // A zero byte in the record's line: a damaged book.
  rows.push_back(exactly(row_name("nul_byte"), call,
                         edit(file, insert_after(field0, std::string(1, '\0'))),
                         kHead + "B8\nB2\n", 1));
  // The first line is made 300 characters long; the record after it is
  // still found.
  rows.push_back(containing(
      row_name("line_300"), call,
      edit(file, replace_line(
                     lines[0].substr(0, 6),
                     long_record(lines[0].substr(0, lines[0].find(',')), 300))),
      found(call), 0));
  // The first line is made 600 characters long, more than one read
  // delivers.  In a DX book the bisection then cannot place the record and
  // the scan from the start cannot read the first line: not found.  In the
  // US book the block start lies in the long line, and the window starts at
  // the line after it.
  rows.push_back(containing(
      row_name("line_600"), call,
      edit(file, replace_line(
                     lines[0].substr(0, 6),
                     long_record(lines[0].substr(0, lines[0].find(',')), 600))),
      us ? found(call) : std::vector<std::string>{kHead + "B5\n"}, 0));
  // Lines in reverse order: the first line read sorts after the call.
  rows.push_back(exactly(row_name("out_of_order"), call,
                         set(file, join(reversed(lines))), kHead + "B5\n", 0));
}

std::vector<Row> make_rows() {
  std::vector<Row> rows;
  const std::string k = "K3ABC";
  const std::string x80(80, 'x');

  // Configuration file.
  const std::string cfg_lost = " Config file cannot be opened.\n\n";
  rows.push_back(exactly("config_missing", k, missing(kConfig), cfg_lost, 1));
  rows.push_back(
      exactly("config_directory", k, directory(kConfig), cfg_lost, 1));
  rows.push_back(
      exactly("config_empty", k, set(kConfig, ""), "Cannot open ", 1));
  rows.push_back(exactly("config_cut_short", k,
                         set(kConfig, "{R}STATION.DAT\n{R}\n{R}MS"),
                         "Cannot open {R}MS", 1));
  rows.push_back(
      containing("config_crlf", k, edit(kConfig, crlf), found(k), 0));
  rows.push_back(exactly("config_eof_byte", k,
                         set(kConfig, "{R}STATION.DAT\n{R}\n\x1A{R}MSG.TXT\n"),
                         "Cannot open ", 1));
  rows.push_back(containing(
      "config_nul_byte", k,
      set(kConfig, std::string("{R}STATION.DAT\0junk\n{R}\n{R}MSG.TXT\n", 35)),
      found(k), 0));
  // A ';' line of 300 characters: its second 80-character piece is value 1
  // and its third value 2, while the message-file choice (pieces of 255)
  // counts its last 45 characters as a value line, so the book root is
  // chosen as the message file.
  rows.push_back(exactly("config_line_300", k,
                         edit(kConfig,
                              [](std::string t) {
                                return ";" + std::string(299, 'x') + "\n" + t;
                              }),
                         "Cannot open {R}", 1));
  // Of a ';' line of 600 characters the choice counts two pieces, so the
  // station file becomes the message file; the station path is 80 x's.
  rows.push_back(exactly("config_line_600", k,
                         edit(kConfig,
                              [](std::string t) {
                                return ";" + std::string(599, 'x') + "\n" + t;
                              }),
                         x80 + " ", 1));
  // Lines reversed: the message file is read as station file (WP home "M5")
  // and the station file as message file (no heading, no labels).
  rows.push_back(
      containing("config_out_of_order", k,
                 set(kConfig, "{R}MSG.TXT\n{R}\n{R}STATION.DAT\n"),
                 {"FOUND-K3ABC\n", "Cannot open M5\\wp\\WP_SYS.NDX\n"}, 1,
                 {"HEAD", "L13"}));
  rows.push_back(exactly("config_format_text", k,
                         set(kConfig, "{R}%s%n%x.DAT\n{R}\n{R}MSG.TXT\n"),
                         "{R}%s%n%x.DAT B4\nB2\n", 1));

  // Message file.
  rows.push_back(exactly("messages_missing", k, missing(kMessages),
                         "Cannot open {R}MSG.TXT", 1));
  rows.push_back(exactly("messages_directory", k, directory(kMessages),
                         "Cannot open {R}MSG.TXT", 1));
  rows.push_back(
      containing("messages_empty", k, set(kMessages, ""),
                 {"\nK3ABC    F12\n", "FOUND-K3ABC\n", "1, 1995\nWP-K3ABC\n\n"},
                 0, {"HEAD", "L1"}));
  rows.push_back(exactly(
      "messages_cut_short", "W9QQQ",
      edit(kMessages, [](std::string t) { return t.substr(0, t.find("B5")); }),
      "", 0));
  rows.push_back(containing("messages_crlf", k, edit(kMessages, crlf), found(k),
                            0, {"\r"}));
  rows.push_back(exactly("messages_eof_byte", "W9QQQ",
                         edit(kMessages, insert_before("#\nB6", "\x1A")),
                         "B5\n", 0));
  rows.push_back(containing(
      "messages_nul_byte", k,
      edit(kMessages, replace_line("HEAD", std::string("HEAD\0junk $O\n", 13))),
      {"HEAD\nK3ABC    F12\n"}, 0, {"junk"}));
  rows.push_back(containing(
      "messages_line_300", k,
      edit(kMessages,
           replace_line("HEAD", "HEAD $O " + std::string(292, 'h') + "\n")),
      {"HEAD N0CALL " + std::string(292, 'h') + "\n"}, 0));
  // The third 255-byte piece of a 600-character line begins with '#': a
  // separator, which ends the heading.
  rows.push_back(containing(
      "messages_line_600", k,
      edit(kMessages,
           replace_line("HEAD", "HEAD " + std::string(505, 'H') + "#" +
                                    std::string(89, 'y') + "\n")),
      {"HEAD " + std::string(505, 'H') + "\nK3ABC    F12\n"}, 0, {"yyy"}));
  // The first 18 lines reversed: line n is the old line 19 - n.
  rows.push_back(containing(
      "messages_out_of_order", k,
      edit(kMessages,
           [](std::string t) {
             std::vector<std::string> lines;
             size_t at = 0;
             for (int i = 0; i < 18; ++i) {
               size_t lf = t.find('\n', at);
               lines.push_back(t.substr(at, lf + 1 - at));
               at = lf + 1;
             }
             return join(reversed(lines)) + t.substr(at);
           }),
      {kHead, "FOUND-K3ABC\n", "M6 L17 1, 1995\n", "M1 WP-K3ABC\n\n"}, 0));
  rows.push_back(containing(
      "messages_format_and_high_bytes", k,
      both(
          edit(kMessages, replace_line("HEAD", "HEAD $c %s%n%x \x80\xFF $O\n")),
          set(kStation, "N0CALL\n\n\n%s%n%x\xC0\xFE\n{R}\n")),
      {"HEAD %s%n%x\xC0\xFE %s%n%x \x80\xFF N0CALL\n", "FOUND-K3ABC\n"}, 0));

  // Station file.
  rows.push_back(exactly("station_missing", k, missing(kStation),
                         "{R}STATION.DAT B4\nB2\n", 1));
  rows.push_back(exactly("station_directory", k, directory(kStation),
                         "{R}STATION.DAT B4\nB2\n", 1));
  const std::string wp_lost_empty = "Cannot open \\wp\\WP_SYS.NDX\n";
  rows.push_back(containing("station_empty", k, set(kStation, ""),
                            {"HEAD \n", "FOUND-K3ABC\n", wp_lost_empty}, 1));
  rows.push_back(containing(
      "station_cut_short", k, set(kStation, "N0CALL\n\n\nTEXT C\n/no"),
      {kHead, "FOUND-K3ABC\n", "Cannot open /no\\wp\\WP_SYS.NDX\n"}, 1));
  rows.push_back(
      containing("station_crlf", k, edit(kStation, crlf), found(k), 0));
  rows.push_back(containing("station_eof_byte", k,
                            set(kStation, "N0CALL\n\n\nTEXT C\n\x1A{R}\n"),
                            {kHead, "FOUND-K3ABC\n", wp_lost_empty}, 1));
  rows.push_back(
      containing("station_nul_byte", k,
                 set(kStation, std::string("N0\0CALL\n\n\nTEXT C\n{R}\n", 21)),
                 {"HEAD N0\n", "FOUND-K3ABC\n", "L18 WP-K3ABC\n\n"}, 0));
  // Line 0 of 300 characters: 254 of them are the own call, the rest is
  // counted line 1, so "TEXT C" becomes the WP home.
  rows.push_back(
      containing("station_line_300", k,
                 set(kStation, std::string(300, 'K') + "\n\n\nTEXT C\n{R}\n"),
                 {"HEAD " + std::string(254, 'K') + "\n", "FOUND-K3ABC\n",
                  "Cannot open TEXT C\\wp\\WP_SYS.NDX\n"},
                 1));
  rows.push_back(containing(
      "station_line_600", k,
      set(kStation, std::string(600, 'K') + "\n\n\nTEXT C\n{R}\n"),
      {"HEAD " + std::string(254, 'K') + "\n", "FOUND-K3ABC\n", wp_lost_empty},
      1));
  // The own call is the run of letters and digits that begins the
  // installation's path ({RC}: none on POSIX systems, the drive letter on
  // Windows).
  rows.push_back(containing(
      "station_out_of_order", k, set(kStation, "{R}\nTEXT C\n\n\nN0CALL\n"),
      {"HEAD {RC}\n", "FOUND-K3ABC\n", "Cannot open N0CALL\\wp\\WP_SYS.NDX\n"}, 1));

  // Block index.
  const std::string index_open = kHead + "{R}CALLBK\\CALLBKC.IDX B4\nB2\n";
  rows.push_back(exactly("index_missing", k, missing(kIndex), index_open, 1));
  rows.push_back(
      exactly("index_directory", k, directory(kIndex), index_open, 1));
  rows.push_back(
      exactly("index_empty", k, set(kIndex, ""), kHead + kIndexNotice, 1));
  rows.push_back(
      exactly("index_cut_in_header", k,
              edit(kIndex, [](std::string t) { return t.substr(0, 30); }),
              kHead + kIndexNotice, 1));
  rows.push_back(
      exactly("index_cut_in_entries", k,
              edit(kIndex, [](std::string t) { return t.substr(0, 51); }),
              kHead + kIndexNotice, 1));
  // The index is read byte for byte: carriage returns, 0x1A and zero bytes
  // in the header only end its numbers.
  for (auto [name, pad] : {std::pair{"index_cr_in_header", '\r'},
                           std::pair{"index_eof_byte_in_header", '\x1A'},
                           std::pair{"index_nul_in_header", '\0'}}) {
    rows.push_back(containing(
        name, k,
        [pad = pad](Layout& l) {
          HeaderText h = made_header();
          h.pad = pad;
          l.files[kIndex] = make_index(l.files[kUsBook], h);
        },
        found(k), 0));
  }
  // Entries in reverse order: the bisection meets K 3ABC's key at once, but
  // it is entry 2 now, whose block holds later calls.
  rows.push_back(exactly(
      "index_out_of_order", k,
      [](Layout& l) {
        l.files[kIndex] = make_index(l.files[kUsBook], made_header(), true);
      },
      kHead + "B5\n", 0));
  rows.push_back(exactly("index_entry_length_300", k,
                         index_header(&HeaderText::entry_length, "300"),
                         kHead + kIndexNotice, 1));
  // More entries than the file holds: the first entry read lies past its end.
  rows.push_back(exactly("index_entry_count_600", k,
                         index_header(&HeaderText::entry_count, "600"),
                         kHead + kIndexNotice, 1));
  rows.push_back(exactly("index_block_size_negative", k,
                         index_header(&HeaderText::block_size, "-128"),
                         kHead + kIndexNotice, 1));
  rows.push_back(exactly("index_block_size_huge", k,
                         index_header(&HeaderText::block_size, "99999999999"),
                         kHead + kIndexNotice, 1));
  rows.push_back(exactly("index_block_size_not_a_number", k,
                         index_header(&HeaderText::block_size, "abc"),
                         kHead + kIndexNotice, 1));
  // 19 digits, which once overflowed the reading of the number.
  rows.push_back(
      exactly("index_entry_count_19_digits", k,
              index_header(&HeaderText::entry_count, std::string(19, '2')),
              kHead + kIndexNotice, 1));
  rows.push_back(exactly("index_entry_count_negative", k,
                         index_header(&HeaderText::entry_count, "-1"),
                         kHead + kIndexNotice, 1));
  rows.push_back(exactly("index_entry_count_huge", k,
                         index_header(&HeaderText::entry_count, "40000"),
                         kHead + kIndexNotice, 1));
  // An entry count that is no number reads as 0: entry 0 is read and the
  // search begins at block 0, from which the scan reaches the record.
  rows.push_back(containing("index_entry_count_not_a_number", k,
                            index_header(&HeaderText::entry_count, "many"),
                            found(k), 0));
  rows.push_back(exactly("index_entry_length_not_a_number", k,
                         index_header(&HeaderText::entry_length, "x"),
                         kHead + kIndexNotice, 1));
  // The block size's digits reach the entry count's "4", which continues
  // them: 999,999,994.  Block 1 then starts far past the book's end, and
  // block 3 would start past 2^31 - 1.
  rows.push_back(exactly("index_block_past_book", k,
                         index_header(&HeaderText::block_size, "99999999"),
                         kHead + "B8\nB2\n", 1));
  rows.push_back(exactly("index_block_start_overflow", "W2XYZ",
                         index_header(&HeaderText::block_size, "99999999"),
                         kHead + kIndexNotice, 1));

  // Books.
  add_book_rows(rows, kUsBook, "K3ABC", "CALLBK\\CALLBKC.DAT", "K 3ABC",
                kUsLines, true);
  add_book_rows(rows, kUkBook, "G3ABC", "DXBOOKS\\UK.CBK", "G3ABC", kUkLines,
                false);
  add_book_rows(rows, kItalyBook, "I1ABC", "DXBOOKS\\ITALY.CBK", "I1ABC",
                kItalyLines, false);
  add_book_rows(rows, kCanadaBook, "VE3ABC", "DXBOOKS\\CANADA.CBK", "VE3ABC",
                kCanadaLines, false);
  // A UK book of more than 512 bytes, so the bisection narrows it.  With
  // carriage returns the first probe falls on a line feed, whose empty line
  // sorts before every call: the window moves past the record, and the call
  // reads as not found although the book holds it.
  const std::string large_uk = [] {
    std::vector<std::string> lines = kUkLines;
    for (int i = 0; i < 16; ++i) {
      char call[8];
      std::snprintf(call, sizeof call, "G6A%02d", i);
      lines.push_back(record(call, call));
    }
    return join(lines);
  }();
  rows.push_back(containing("UK_book_large", "G3ABC", set(kUkBook, large_uk),
                            found("G3ABC"), 0));
  rows.push_back(exactly("UK_book_large_crlf", "G3ABC",
                         set(kUkBook, crlf(large_uk)), kHead + "B5\n", 0));

  // Cross-references.
  rows.push_back(containing("xref_to_other_book", "G4XRF", nullptr,
                            {kHead + "B6\n", "FOUND-K3ABC\n"}, 0));
  rows.push_back(exactly("xref_to_itself", "G4XRF",
                         edit(kUkBook, replace_line("G4XRF", "G4XRF,G4XRF\n")),
                         kHead + kB6x16 + "B8\nB2\n", 1));
  rows.push_back(exactly(
      "xref_cycle_between_books", "G4XRF",
      both(edit(kUkBook, replace_line("G4XRF", "G4XRF,VE9XRF\n")),
           edit(kCanadaBook, insert_before("VE9ZZZ", "VE9XRF,G4XRF\n"))),
      kHead + kB6x16 + "B8\nB2\n", 1));
  rows.push_back(containing(
      "xref_chain_of_16", "G4C01", set(kUkBook, uk_chain(16)),
      {kHead + kB6x16 + "\nG3ABC", "FOUND-G3ABC\n", "L18 WP-G3ABC\n\n"}, 0));
  rows.push_back(exactly("xref_chain_of_17", "G4C01",
                         set(kUkBook, uk_chain(17)),
                         kHead + kB6x16 + "B8\nB2\n", 1));

  // Texts that look like format strings, bytes 0x80 to 0xFF, empty texts.
  rows.push_back(
      exactly("call_format_text_us", "%s%n%x", nullptr, kHead + "B5\n", 0));
  rows.push_back(
      exactly("call_format_text_uk", "G%s%n%x", nullptr, kHead + "B5\n", 0));
  rows.push_back(
      exactly("call_high_bytes_us", "K3\xC4\xD6", nullptr, kHead + "B5\n", 0));
  rows.push_back(
      exactly("call_high_bytes_uk", "G\xE9\xFF", nullptr, kHead + "B5\n", 0));
  rows.push_back(exactly("call_empty", "", nullptr, kHead + "B5\n", 0));
  rows.push_back(containing(
      "record_format_text", "G3ABC",
      edit(kUkBook,
           replace_line(
               "G3ABC",
               "G3ABC,%s%n%x,%d%d,%n%n,,95032,,,FOUND-%s%n%x,%x,,%p,%s\n")),
      {"\nG3ABC   %s\n\n%n%n %s%n%x %d%d\nFOUND-%s%n%x\n%x, %p\n",
       "L18 WP-G3ABC\n\n"},
      0));
  // A call field of high bytes is squeezed to spaces; its WP key "G3" is in
  // no entry.
  rows.push_back(containing(
      "record_high_bytes", "G3\xC4\xD6",
      edit(kUkBook,
           insert_before("G4XRF",
                         "G3\xC4\xD6,\xA0,\xFF,,,,,,FOUND-\xE9\x80,,,,\xC1\n")),
      {kHead + "\nG3     \xC1\n\n \xA0 \xFF\nFOUND-\xE9\x80\n\n"}, 0, {"L18"}));
  rows.push_back(
      exactly("record_empty_fields", "G3ABC",
              edit(kUkBook, replace_line("G3ABC", "G3ABC,,,,,,,,,,,,,,\n")),
              kHead + "\nG3ABC   \n  \n\n\nL18 WP-G3ABC\n\n", 0));

  // WP index.
  const std::string wp_index_lost = "Cannot open {R}\\wp\\WP_SYS.NDX\n";
  rows.push_back(containing("wp_index_missing", k, missing(kWpIndex),
                            {"FOUND-K3ABC\n", wp_index_lost}, 1));
  rows.push_back(containing("wp_index_directory", k, directory(kWpIndex),
                            {"FOUND-K3ABC\n", wp_index_lost}, 1));
  rows.push_back(containing("wp_index_empty", k, set(kWpIndex, ""),
                            {"FOUND-K3ABC\n"}, 0, {"L18"}));
  // Two whole entries (G3ABC, I1ABC) and part of K3ABC's.
  rows.push_back(
      containing("wp_index_cut_short", k,
                 edit(kWpIndex, [](std::string t) { return t.substr(0, 25); }),
                 {"FOUND-K3ABC\n"}, 0, {"L18"}));
  rows.push_back(containing(
      "wp_index_cr_in_key", k,
      set(kWpIndex, make_wp_index({"G3ABC", "I1ABC"}) + wp_entry("K3ABC\r", 2) +
                        make_wp_index({"KA3ABC", "VE3ABC"}).substr(0)),
      {"FOUND-K3ABC\n"}, 0, {"L18"}));
  rows.push_back(containing(
      "wp_index_out_of_order", k,
      set(kWpIndex,
          make_wp_index({"K3ABC", "G3ABC", "I1ABC", "KA3ABC", "VE3ABC"})),
      {"FOUND-K3ABC\n"}, 0, {"L18"}));
  auto wp_number = [](int32_t n) {
    return set(kWpIndex, make_wp_index({"G3ABC", "I1ABC"}) +
                             wp_entry("K3ABC", n) +
                             make_wp_index({"KA3ABC", "VE3ABC"}));
  };
  rows.push_back(containing("wp_record_number_300", k, wp_number(300),
                            {"FOUND-K3ABC\n"}, 0, {"L18"}));
  rows.push_back(containing("wp_record_number_negative", k, wp_number(-5),
                            {"FOUND-K3ABC\n"}, 0, {"L18"}));
  rows.push_back(containing("wp_record_number_huge", k, wp_number(INT32_MAX),
                            {"FOUND-K3ABC\n"}, 0, {"L18"}));

  // WP records.
  const std::string wp_records_lost = "Cannot open {R}\\wp\\WP.SYS\n";
  rows.push_back(containing("wp_records_missing", k, missing(kWpRecords),
                            {"FOUND-K3ABC\n", wp_records_lost}, 1));
  rows.push_back(containing("wp_records_directory", k, directory(kWpRecords),
                            {"FOUND-K3ABC\n", wp_records_lost}, 1));
  rows.push_back(containing("wp_records_empty", k, set(kWpRecords, ""),
                            {"FOUND-K3ABC\n"}, 0, {"L18"}));
  rows.push_back(
      containing("wp_records_cut_short", k,
                 edit(kWpRecords,
                      [](std::string t) { return t.substr(0, 2 * 194 + 100); }),
                 {"FOUND-K3ABC\n"}, 0, {"L18"}));
  rows.push_back(containing(
      "wp_records_eof_byte_and_cr", k,
      set(kWpRecords, make_wp_records({{"K3ABC", "WP-K3\x1A\rABC"}})),
      {"L18 WP-K3\x1A\rABC\n\n"}, 0));
  rows.push_back(containing(
      "wp_records_nul_byte", k,
      set(kWpRecords,
          make_wp_records({{"K3ABC", std::string("WP-K3\0HIDDEN", 12)}})),
      {"L18 WP-K3\n\n"}, 0, {"HIDDEN"}));
  rows.push_back(containing(
      "wp_records_full_text", k,
      set(kWpRecords, make_wp_records({{"K3ABC", std::string(162, 'T')}})),
      {"L18 " + std::string(162, 'T') + "\n\n"}, 0));
  rows.push_back(
      containing("wp_records_format_text", k,
                 set(kWpRecords, make_wp_records({{"K3ABC", "%s%n%x$O"}})),
                 {"L18 %s%n%x$O\n\n"}, 0));
  rows.push_back(containing("wp_records_empty_text", k,
                            set(kWpRecords, make_wp_records({{"K3ABC", ""}})),
                            {"F11\nL13 M2 1, 1995\nL18 \n\n"}, 0));
  return rows;
}

const std::vector<Row>& rows() {
  static const std::vector<Row> all = make_rows();
  return all;
}

class BadInput : public ::testing::TestWithParam<size_t> {};

TEST_P(BadInput, EndsWithItsNoticeAndChangesNoFile) {
  const Row& row = rows()[GetParam()];
  Installation inst;
  Layout layout = base_layout();
  if (row.damage) row.damage(layout);
  for (const char* f : {kConfig, kStation, kMessages}) fs::remove(inst.path(f));
  for (const auto& [file, contents] : layout.files) {
    inst.write(file, replace_all(contents, "{R}", inst.root));
  }
  for (const std::string& d : layout.dirs) fs::create_directories(inst.path(d));

  // The run of letters and digits that begins the installation's path, in
  // capitals.
  std::string root_call;
  for (char c : inst.root) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) break;
    root_call += c;
  }
  auto fill = [&](const std::string& text) {
    return replace_all(replace_all(text, "{RC}", root_call), "{R}", inst.root);
  };

  auto before = testing::snapshot_files(inst.dir.path);
  testing::RunResult r =
      testing::run_process(inst.program, {"A", "B", "C", "D", row.call},
                           inst.root, "/nonexistent", testing::hang_limit(2.0));
  // A hang guard, not a timing: sanitized builds get more time.
  EXPECT_FALSE(r.timed_out) << "the run did not end within "
                            << testing::hang_limit(2.0) << " seconds";
  EXPECT_EQ(r.status, row.status) << r.out;
  if (row.exact) {
    EXPECT_EQ(r.out, fill(row.expected.at(0)));
  } else {
    size_t at = 0;
    for (const std::string& e : row.expected) {
      std::string want = fill(e);
      size_t found_at = r.out.find(want, at);
      EXPECT_NE(found_at, std::string::npos)
          << "missing (in order): [" << want << "]\nin: [" << r.out << "]";
      if (found_at != std::string::npos) at = found_at + want.size();
    }
  }
  for (const std::string& a : row.absent) {
    EXPECT_EQ(r.out.find(a), std::string::npos)
        << "unexpected [" << a << "] in [" << r.out << "]";
  }
  EXPECT_TRUE(r.err.empty()) << r.err;
  EXPECT_EQ(testing::snapshot_files(inst.dir.path), before)
      << "a file of the installation changed";
}

INSTANTIATE_TEST_SUITE_P(Matrix, BadInput,
                         ::testing::Range<size_t>(0, rows().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(rows()[info.param].name);
                         });

}  // namespace
}  // namespace talven
