// The fields of the public US licence dump and what a record makes of them.
//
// The dump is pipe-separated text, one record a line, field 1 the record
// type and field 2 the unique system identifier that joins the files.  Its
// text is Windows-1252 (the accented letters of names, the typographic
// quotes and dashes of 0x91-0x97); every record is decoded to UTF-8 before
// its fields are read, and a value becomes a book field, in the book's
// encoding, by `book_value` (records/record_fields.h).
//
// Beside the data files each zip holds a `counts` member: its first line
// "File Creation Date: Sun Apr 26 05:31:21 EDT 2015", then one line per
// data file as `wc -l` writes it, the number of line feeds and the file's
// path on the authority's machine ("   9420 /home/.../HD.dat"), then the
// sum ("421098 total").
#ifndef TALVEN_TOOLS_ULS_ULS_FIELDS_H_
#define TALVEN_TOOLS_ULS_ULS_FIELDS_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/text_encoding.h"

namespace talven::tools {

// Fields kept per line: positions 1 to 20.
constexpr size_t kKeptFields = 20;

// The fields of a line split at '|': `at(n)` is 1-based position n ("" past
// the ones kept), `count` the number of fields in the whole line.
struct Fields {
  std::array<std::string_view, kKeptFields> kept;
  size_t count = 0;
  std::string_view at(size_t position) const {
    return position >= 1 && position <= kKeptFields ? kept[position - 1]
                                                    : std::string_view();
  }
};

Fields split_fields(std::string_view line);

// A system identifier: 1 to 18 decimal digits after trimming; nullopt for
// anything else.
std::optional<uint64_t> parse_system_id(std::string_view text);

// A dump date MM/DD/YYYY (exactly two, two and four digits, a date of the
// calendar) as the number YYYYMMDD; nullopt for anything else.
std::optional<uint32_t> parse_dump_date(std::string_view text);

// The record's date field of YYYYMMDD (format/record_date.h).
std::string date_field_of(uint32_t date);

// The word for an operator class letter (E EXTRA, A ADV, G GEN, T TECH,
// P TECH+, N NOVICE; small letters too), or "" for any other text.
const char* operator_class_word(std::string_view letter);

// A ZIP code as the record holds it: nine digits become 12345-6789, any
// other text stays as it is.
std::string zip_text(std::string_view zip);

// The street line of a record: the street as a book field in `encoder`'s
// encoding, or, when it is empty and the PO box (EN field 20) is not, "PO
// BOX " and the box; "" when both are empty.
std::string street_line(std::string_view street, std::string_view po_box,
                        TextEncoder& encoder);

// How a dump file's text is written: Windows-1252, or UTF-8 in a file that
// starts with a byte-order mark (one saved again by an editor).
enum class DumpText { kWindows1252, kUtf8 };

// `text` in UTF-8 (records/text_encoding.h: decode_to_utf8): a view of
// `text` itself when it is all ASCII, else of `scratch`, which then holds
// the decoded text.  Windows-1252 bytes become their characters (0xD1
// gives "Ñ", 0x92 "’"); the five bytes that encoding leaves undefined
// become U+FFFD.  Of UTF-8 text the whole sequences are kept and every
// other byte is read as Windows-1252, so the result is always whole UTF-8.
std::string_view utf8_text(std::string_view text, DumpText encoding, std::string& scratch);

// The entity types of EN rows (field 6) that are not the licensee's own
// row (type L), with what each names, as the published definitions give
// them; a type not among them counts as the last, "other".
struct EntityType {
  const char* code;
  const char* what;
  const char* row;  // its row in the import's table of counts
};
extern const std::array<EntityType, 9> kOtherEntityTypes;

// The place of `type` (trimmed) in kOtherEntityTypes: the last place for a
// type not listed.  Requires a type that is not "L".
size_t other_entity_index(std::string_view type);

// What a source of the dump is: the weekly full dump (l_amat.zip) or a
// daily file (l_am_mon.zip ... l_am_sun.zip).
enum class DumpKind { kUnknown, kFull, kDaily };

// The kind a source's name gives: the last part of its path (after the last
// separator of the system: on Windows '\' as well as '/'), without
// ".zip" and without regard to ASCII case, "l_amat" for the full dump or
// "l_am_" and a day's first three letters (sun ... sat) for a daily file;
// kUnknown for any other name.
DumpKind dump_kind_of_name(std::string_view path);

// The `counts` member of a zip, read.
struct DumpCounts {
  // When the zip was made, YYYYMMDDHHMMSS in the authority's time zone, and
  // its date YYYYMMDD; 0 when the first line gives none.
  uint64_t made = 0;
  uint32_t date = 0;
  // Each data file's name (the last part of its path) and line feeds.
  struct File {
    std::string name;
    int64_t lines = 0;
  };
  std::vector<File> files;
  // The folder of the first file's path ("/home/.../licweekzipdata"), ""
  // when it lists none.
  std::string folder;

  // The lines the member gives for `name` (matched without regard to
  // ASCII case), or nullopt when it does not list it.
  std::optional<int64_t> lines_of(std::string_view name) const;

  // The kind the folder gives: the authority makes the weekly files in a
  // folder whose name holds "week" (licweekzipdata) and the daily ones in
  // one whose name holds "day" (licdayzipdata); kUnknown for any other
  // folder and when the member lists no file.
  DumpKind kind() const;
};

// Reads the text of a counts member.  Lines that are in neither form (the
// total among them) are passed over, so a member of another shape gives
// no date and no files rather than wrong ones.
DumpCounts parse_dump_counts(std::string_view text);

// When "File Creation Date: Wed Sep  2 08:00:10 EDT 2026" says the zip was
// made (the weekday, the month's English abbreviation, the day, the time,
// the time zone, the year) as YYYYMMDDHHMMSS; nullopt for any other line.
std::optional<uint64_t> parse_creation_date(std::string_view line);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_ULS_ULS_FIELDS_H_
