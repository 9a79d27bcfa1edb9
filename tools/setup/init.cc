#include "setup/init.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "base/ascii.h"
#include "base/text.h"
#include "book/build.h"
#include "book/check.h"
#include "book/wp_build.h"
#include "commit/new_file.h"
#include "commit/pending_files.h"
#include "platform/path.h"
#include "platform/text_file.h"
#include "settings/config.h"
#include "settings/settings.h"
#include "settings/station.h"
#include "setup/message_file.h"
#include "setup/shell_word.h"
#include "system/owner.h"
#include "system/paths.h"
#include "system/program_names.h"
#include "system/words.h"

namespace talven::tools {

namespace {

// ROOT as an absolute path without a trailing '/' (unless it is "/").
std::string absolute_root(System& system, const std::string& root) {
  std::string path = lexically_normal(system.absolute(root));
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The name something is there by when the program opens `path` (names
// matched without regard to case), or nullopt when nothing is.
std::optional<std::string> existing(System& system, const std::string& path) {
  const std::string found = host_name(path);
  FileStatus st;
  if (!system.status(found, Follow::kNo, &st) && (errno == ENOENT || errno == ENOTDIR)) {
    return std::nullopt;
  }
  return found;
}

// `text` (ROOT or a station's text, as the tool keeps it) in the bytes
// the program reads from its files; `text` itself, with a refusal that
// names `what` and the character, where the program's code page lacks
// one.
std::string in_program_bytes(const char* what, const std::string& text,
                             std::vector<std::string>& refusals) {
  std::string lacking;
  if (std::optional<std::string> bytes = program_bytes(text, &lacking)) return *bytes;
  refusals.push_back(std::string(what) + " " + in_quotes(text) + " holds " +
                     (lacking.empty() ? std::string("bytes that are no UTF-8")
                                      : in_quotes(lacking)) +
                     ", which " + program_code_page() +
                     " lacks: the program reads the configuration and station files in that "
                     "code page and could not read it back; choose one without it");
  return text;
}

bool has_control_byte(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20;
  });
}

// A text of the station file: its reader ends a line's value at ';' or
// '#' and at the line feed.
void check_text(const char* what, const std::string& text,
                std::vector<std::string>& refusals) {
  if (text.find_first_of(";#") != std::string::npos) {
    refusals.push_back(std::string(what) + " " + in_quotes(text) +
                       " holds ';' or '#', where the station file's reader "
                       "ends a text; leave them out");
  }
  if (has_control_byte(text)) {
    refusals.push_back(std::string(what) + " " + in_quotes(text) +
                       " holds a control character; the station file keeps "
                       "each text on one line");
  }
  if (text.size() > kStationTextWidth) {
    refusals.push_back(std::string(what) + " has " +
                       std::to_string(text.size()) +
                       " characters; the station's texts hold at most " +
                       std::to_string(kStationTextWidth));
  }
}

void check_call(const std::string& call, std::vector<std::string>& refusals) {
  if (call.empty() || !std::all_of(call.begin(), call.end(), is_ascii_alnum)) {
    refusals.push_back("the own call " + in_quotes(call) +
                       " is not made of letters and digits only; the "
                       "program takes the own call up to the first other "
                       "character");
  } else {
    check_text("the own call", call, refusals);
  }
}

// A path below ROOT as a value of one of the program's small files.  A
// value is read in pieces of a greatest length, so it must fit in one.
struct PathValue {
  std::string what;  // "value 1 of talven.CFG, the station file", ...
  std::string text;
  size_t longest;  // the most characters the reader takes as one value
};

// ROOT as it stands in the configuration and station files: short enough
// for every value that holds it, and without the bytes their readers take
// for something else.
void check_root(const std::string& root, const std::vector<PathValue>& values,
                std::vector<std::string>& refusals) {
  const PathValue* too_long = nullptr;
  size_t room = root.size();
  for (const PathValue& value : values) {
    const size_t rest = value.text.size() - root.size();
    room = std::min(room, value.longest > rest ? value.longest - rest : 0);
    if (too_long == nullptr && value.text.size() > value.longest) {
      too_long = &value;
    }
  }
  if (too_long != nullptr) {
    refusals.push_back(
        too_long->what + ", " + tool_name(too_long->text) + ", would be " +
        std::to_string(too_long->text.size()) +
        " characters long, but the program reads it in pieces of " +
        std::to_string(too_long->longest) +
        " characters and could not name it.  Choose a ROOT of at most " +
        std::to_string(room) +
        " characters: a shorter directory, or " +
        with_root(system_words().shorter_root, tool_name(root)));
  }
  struct Forbidden {
    bool (*found)(std::string_view);
    const char* why;
  };
  static constexpr Forbidden kForbidden[] = {
      {[](std::string_view t) { return t.find_first_of(";#") != t.npos; },
       "';' or '#', which begin a comment in the configuration and station "
       "files"},
      // The program takes '\\' for a separator, which it is not on POSIX
      // systems: the host form of such a ROOT is another directory.
      {[](std::string_view t) { return t.find('\\') != t.npos && host_form(t) != t; },
       "'\\', which the program reads as a directory separator"},
      {has_control_byte, "a control character, which the files cannot hold"},
  };
  for (const Forbidden& forbidden : kForbidden) {
    if (forbidden.found(root)) {
      refusals.push_back("ROOT " + in_quotes(tool_name(root)) + " holds " +
                         forbidden.why + "; choose a ROOT without it");
    }
  }
}

std::string config_text(const std::string& station,
                         const std::string& book_root,
                         const std::string& messages) {
  // Each comment line fits in one piece of 80 characters with its line
  // feed: the rest of a longer one would be read as a piece of its own
  // and taken for a value.
  return "; talven configuration, written by talven-book init.\n"
         "; Value 1: the station file.  Value 2: the book root, put directly\n"
         "; in front of CALLBK\\CALLBKC.DAT and the other book names.\n"
         "; Value 3: the message file.\n" +
         station + "\n" + book_root + "\n" + messages + "\n";
}

// The station's own texts as they go into the station file.
struct StationValues {
  std::string own_call;
  std::string text_c;
  std::string text_v;
};

std::string station_text(const StationValues& values, const std::string& root) {
  // Lines beginning with '#' are not counted; every other line is.
  std::string text =
      "# Station file, written by talven-book init.  Counted lines (comment\n"
      "# lines like these are not counted): 0 the own call, 3 the text of\n"
      "# $c, 4 the WP home (the directory below which wp/ lies), 10 the\n"
      "# text of $V; the others are not used.\n";
  for (int line = 0; line <= 10; ++line) {
    switch (line) {
      case 0: text += ascii_upper(values.own_call); break;
      case 3: text += values.text_c; break;
      case 4: text += root; break;
      case 10: text += values.text_v; break;
      default: text += "line " + std::to_string(line) + " (not used)"; break;
    }
    text += '\n';
  }
  return text;
}

// Keeps what is there by `found`; a failure when the program cannot open
// it as a file.
void keep(System& system, const std::string& found, InitResult& result) {
  if (system.is_file(found)) {
    result.kept.push_back(found);
  } else {
    result.failures.push_back(found + " is there but is not a file, so the "
                              "program cannot open it; remove it and run "
                              "talven-book init again");
  }
}

// The files written together by one builder: all of them when none is
// there.  Returns true when they are to be written; else keeps those that
// are there and names each missing one as a failure, with `how` to make
// it.
bool none_there(System& system, const std::vector<std::string>& paths, const std::string& how,
                InitResult& result) {
  std::vector<std::optional<std::string>> found;
  for (const std::string& path : paths) found.push_back(existing(system, path));
  if (std::none_of(found.begin(), found.end(),
                   [](const auto& f) { return f.has_value(); })) {
    return true;
  }
  for (size_t i = 0; i < paths.size(); ++i) {
    if (found[i]) {
      keep(system, *found[i], result);
    } else {
      result.failures.push_back(paths[i] +
                                " is missing, and it is written only with "
                                "the files kept beside it: " + how);
    }
  }
  return false;
}

// A directory that files are written into by the name the program
// composes.  One there by that name in other case would be hidden by a
// new one beside it: the program takes a name that exists as written.
void check_directory_case(System& system, const std::string& directory,
                          std::vector<std::string>& refusals) {
  if (system.exists(directory)) return;
  if (std::optional<std::string> found = existing(system, directory)) {
    const std::string name = file_name(directory);
    refusals.push_back(*found + " is named in other case than " + name +
                       ", and the files init writes in " + directory +
                       " would hide it from the program; rename it " + name +
                       " and run talven-book init again");
  }
}

// Writes one of the small text files unless it is there.
void write_new(System& system, const std::string& path, const std::string& text,
               const Owner& owner, InitResult& result) {
  if (std::optional<std::string> found = existing(system, path)) {
    keep(system, *found, result);
    return;
  }
  std::string error;
  switch (create_new_file(system, path, text, &error, NewFileWay::kUnnamedFirst, owner)) {
    case NewFile::kCreated: result.written.push_back(path); break;
    case NewFile::kExists: result.kept.push_back(path); break;
    case NewFile::kFailed: result.failures.push_back(error); break;
  }
}

void note_build(const Outcome& built, InitResult& result) {
  result.written.insert(result.written.end(), built.written.begin(),
                        built.written.end());
  // What keeps init from writing its empty books is a fault of the
  // installation whichever it is; init names each.
  for (const Refusal& refusal : built.refusals) result.failures.push_back(refusal.message);
  result.failures.insert(result.failures.end(), built.failures.begin(),
                         built.failures.end());
}

// The paths of the files init writes itself.
struct Layout {
  std::string station;
  std::string book_root;
  std::string messages;
  std::string config;
  explicit Layout(const std::string& root) {
    const std::string base = root == "/" ? "" : root;
    station = base + "/" + kStationFileName;
    book_root = base + "/";
    messages = base + "/" + kMessageFileName;
    config = base + "/" + kConfigFileName;
  }
};

// Everything in the request that the program could not read, into
// `refusals`; the message file to copy into `message_bytes`, and whether
// its heading was changed for a station without a text of $c.
// `written` is the layout as the configuration names it, in the program's
// bytes (`root_bytes` its ROOT).
void check_request(System& system, const InitRequest& request, const std::string& root,
                   const Layout& layout, const std::string& root_bytes, const Layout& written,
                   std::string& message_bytes, bool& heading_changed,
                   std::vector<std::string>& refusals) {
  if (request.own_call) {
    check_call(*request.own_call, refusals);
  } else if (!existing(system, layout.station)) {
    refusals.push_back(layout.station + " is not there, and init needs the own call to "
                       "write it; give --call CALL");
  }
  check_text("the text of $c", request.text_c.value_or(""), refusals);
  check_text("the text of $V", request.text_v.value_or(""), refusals);
  // The configuration's values 1 and 2 are read in pieces of 80
  // characters, value 3 in pieces of 255; a value that fills its piece is
  // still whole, as the line feed after it reads as an empty piece.  A
  // station line may take one character fewer than its piece: the line
  // feed would otherwise be a counted line of its own.
  const std::string in_config = std::string(" of ") + kConfigFileName;
  check_root(root_bytes,
             {{"value 1" + in_config + ", the station file", written.station,
               kFirstReadingPiece},
              {"value 2" + in_config + ", the book root", written.book_root,
               kFirstReadingPiece},
              {"value 3" + in_config + ", the message file", written.messages,
               kSecondReadingPiece},
              {std::string("line 4 of ") + kStationFileName + ", the WP home",
               root_bytes, kStationPiece - 1}},
             refusals);
  if (system.exists(root) && !system.is_directory(root)) {
    refusals.push_back(root + " is there and is not a directory; give the "
                       "directory to lay the installation out in");
  }
  bool readable = request.message_source.empty();
  if (readable) {
    message_bytes = std::string(built_in_message_text());
  } else if (system.is_file(request.message_source)) {
    const Descriptor in = system.open_to_read(request.message_source, Follow::kYes);
    std::optional<std::string> read;
    if (in.is_open()) read = system.read_all(in.get());
    if (read) message_bytes = std::move(*read);
    readable = read.has_value();
  }
  if (!readable) {
    refusals.push_back("the message file " + request.message_source +
                       " cannot be read; give a readable one with --messages FILE, or "
                       "leave --messages out for the default one");
  }
  // Whatever the message file, a heading of "..., $c" would end in ", "
  // for a station without a text of $c.
  if (request.text_c.value_or("").empty()) {
    message_bytes = heading_without_text_c(message_bytes, heading_changed);
  }
}

// What init builds of the books and the WP files: what is missing.  Keeps
// what is there, names as failures the files missing beside one that is
// kept, and refuses a directory to write in that is there in other case.
struct Builds {
  BookLines books;
  bool wp = false;
};
Builds plan_builds(System& system, const InstallationFiles& files, InitResult& result) {
  Builds builds;
  const size_t us = book_index(BookKind::BOOK_US);
  if (none_there(system, {files.books[us], files.index},
                 "build the US book with talven-book build ROOT --us FILE (or "
                 "talven-book import-uls), which writes both",
                 result)) {
    builds.books[us].emplace();
  }
  for (BookKind kind : kBookKinds) {
    const size_t k = book_index(kind);
    if (kind != BookKind::BOOK_US && none_there(system, {files.books[k]}, "", result)) {
      builds.books[k].emplace();
    }
  }
  builds.wp = none_there(system, {files.wp_index, files.wp_records},
                         "build the WP files with talven-book wp ROOT --from "
                         "FILE, which writes both",
                         result);
  std::vector<std::string> directories;
  for (BookKind kind : kBookKinds) {
    if (builds.books[book_index(kind)]) {
      directories.push_back(parent_path(files.books[book_index(kind)]));
    }
  }
  if (builds.wp) directories.push_back(parent_path(files.wp_index));
  for (const std::string& directory : directories) {
    check_directory_case(system, directory, result.refusals);
  }
  return builds;
}

// True when `value`, as a run maps it, names the file or directory
// `expected`.
bool names(System& system, const std::string& value, const std::string& expected) {
  if (value == expected) return true;
  return !value.empty() && system.same_file(tool_name(map_path(value)), expected);
}

// True when the book root `value`, which is put directly in front of the
// book names, names the directory `root` with a separator after it.
bool names_book_root(System& system, const std::string& value, const std::string& root) {
  if (value == root || value.empty()) return value == root;
  const char last = value.back();
  return (last == '/' || last == '\\') &&
         names(system, value.substr(0, value.size() - 1), root);
}

// Adds a failure when the file `path` of the installation cannot be read
// whole (a read error, a FIFO, a link of another user's).
void check_readable(System& system, const std::string& path, const Owner& owner, bool repair,
                    InitResult& result) {
  std::string error;
  const Descriptor fd = open_installation_file(system, path, owner, &error);
  if (fd.is_open() && system.read_all(fd.get()).has_value()) return;
  if (fd.is_open()) error = "cannot read " + path + ": " + error_text(errno);
  result.failures.push_back(error + (repair ? "; --repair rewrites nothing it cannot read, so "
                                              "nothing was rewritten"
                                            : "; init reads what it keeps to see where it "
                                              "points, so it stopped there"));
}

// What the configuration and station files there say, as a run reads them.
struct Kept {
  Settings config;          // values 1 and 2 of the configuration file
  std::string messages;     // its value 3
  Settings station;         // the station file's values
  bool config_read = false;
  bool station_read = false;
};

// Notes each value of the files there that names another place than
// ROOT's own files in `result.elsewhere`.
Kept find_elsewhere(System& system, const std::string& config, const std::string& station,
                    const Layout& layout, const std::string& root,
                    InitResult& result) {
  Kept kept;
  const auto note = [&](const std::string& path, const std::string& what,
                        const std::string& value, const std::string& expected) {
    result.elsewhere.push_back(path + ": " + what + ", is " + in_quotes(tool_name(value)) +
                               ", not " + expected);
  };
  TextFile file;
  if (!config.empty() && file.open(program_bytes(config).value_or(std::string()))) {
    kept.config_read = true;
    kept.messages = read_configuration(file, kept.config);
    if (!names(system, kept.config.station_path, station)) {
      note(config, "value 1, the station file", kept.config.station_path, layout.station);
    }
    if (!names_book_root(system, kept.config.book_root, root)) {
      note(config, "value 2, the book root", kept.config.book_root, layout.book_root);
      result.moved_from = tool_name(host_form(kept.config.book_root));
      while (result.moved_from.size() > 1 && result.moved_from.back() == '/') {
        result.moved_from.pop_back();
      }
    }
    if (std::optional<std::string> messages = existing(system, layout.messages);
        !messages || !names(system, kept.messages, *messages)) {
      note(config, "value 3, the message file", kept.messages, layout.messages);
    }
  }
  if (!station.empty() &&
      load_station_file(program_bytes(station).value_or(std::string()), kept.station)) {
    kept.station_read = true;
    if (!names(system, kept.station.wp_home, root)) {
      note(station, "line 4, the WP home", kept.station.wp_home, root);
    }
  }
  return kept;
}

// True when the message file at `path` is the copy init makes of the
// message file `default_bytes` (the default one, or --messages) for a
// station without a text of $c: that file with ", $c" left out of its
// heading, and nothing else changed.
bool is_copy_without_text_c(System& system, const std::string& path, const Owner& owner,
                            const std::string& default_bytes) {
  // Read as a write of it would reach it: no link but the owner's, no FIFO.
  std::string unused;
  const std::optional<std::string> bytes =
      read_installation_file(system, path, owner, size_t{1} << 20, &unused);
  bool changed = false;
  const std::string copy = heading_without_text_c(default_bytes, changed);
  return changed && bytes && *bytes == copy;
}

// Rewrites the station file (when it names another WP home, or a given
// text differs from the kept one), the message file (when a text of $c is
// written into a station whose message file init copied without ", $c":
// the one it was copied from, `default_bytes`, takes its place, so the
// heading shows the text) and the configuration file (when it names another place), in
// that order, each switched in by one rename.
// `written` and `root_bytes` are the layout and ROOT in the program's
// bytes, as the files name them.
void repair(System& system, const InitRequest& request, const Layout& layout,
            const Layout& written, const std::string& root_bytes,
            const std::string& config, const std::string& station,
            const Kept& kept, const std::string& default_bytes, InitResult& result) {
  const auto is_station = [&](const std::string& line) {
    return line.compare(0, station.size() + 1, station + ":") == 0;
  };
  const bool station_elsewhere =
      std::any_of(result.elsewhere.begin(), result.elsewhere.end(), is_station);
  const bool config_elsewhere =
      !std::all_of(result.elsewhere.begin(), result.elsewhere.end(), is_station);
  const StationValues values{
      request.own_call.value_or(kept.station.texts.own_call),
      request.text_c.value_or(kept.station.texts.text_c),
      request.text_v.value_or(kept.station.texts.text_v)};
  const bool texts_differ = ascii_upper(values.own_call) != kept.station.texts.own_call ||
                            values.text_c != kept.station.texts.text_c ||
                            values.text_v != kept.station.texts.text_v;
  std::vector<std::pair<std::string, std::string>> rewrites;
  if (kept.station_read && (station_elsewhere || texts_differ)) {
    rewrites.emplace_back(station, station_text(values, root_bytes));
  }
  if (const std::optional<std::string> messages = existing(system, layout.messages);
      messages && !request.text_c.value_or("").empty() &&
      is_copy_without_text_c(system, *messages, installation_owner(system, result.root),
                             default_bytes)) {
    rewrites.emplace_back(*messages, default_bytes);
  }
  if (kept.config_read && config_elsewhere) {
    rewrites.emplace_back(config, config_text(written.station, written.book_root,
                                              written.messages));
  }
  if (rewrites.empty()) return;
  // Switched in together, through the plan a build's books take: a write
  // stopped between two of them is put back by the next command, so the
  // station file is never new beside an old configuration.
  PendingFiles pending(system, {}, installation_owner(system, result.root));
  pending.plan_in(result.root);
  std::string error;
  for (const auto& [path, text] : rewrites) {
    PendingFile* file = pending.open(path, &error);
    if (file == nullptr) {
      result.failures.push_back(error);
      return;
    }
    PendingFiles::write(*file, text);
  }
  std::vector<std::string> errors;
  if (!pending.commit(errors)) {
    result.failures.insert(result.failures.end(), errors.begin(), errors.end());
    return;
  }
  // A file rewritten was not kept.
  for (const auto& rewrite : rewrites) {
    result.repaired.push_back(rewrite.first);
    std::erase(result.kept, rewrite.first);
  }
}

}  // namespace

InitResult init_installation(System& system, const InitRequest& asked) {
  InitResult result;
  result.root = absolute_root(system, asked.root);
  const std::string& root = result.root;
  const Layout layout(root);
  // ROOT and the station's texts as the configuration and station files
  // hold them: in the bytes the program reads (on Windows the ANSI code
  // page), so that it reads the same path and text back.
  InitRequest request = asked;
  const std::string root_bytes = in_program_bytes("ROOT", root, result.refusals);
  for (auto [what, text] : {std::pair{"the text of $c", &request.text_c},
                            std::pair{"the text of $V", &request.text_v}}) {
    if (*text) **text = in_program_bytes(what, **text, result.refusals);
  }
  const Layout written(root_bytes);
  std::string message_bytes;
  check_request(system, request, root, layout, root_bytes, written, message_bytes,
                result.heading_without_text_c, result.refusals);
  Builds builds = plan_builds(system, files_below(root), result);
  if (!result.refusals.empty()) return result;

  if (!system.make_directory_tree(root)) {
    result.failures.push_back("cannot make the directory " + root + ": " +
                              error_text(errno));
    return result;
  }
  const BuildOptions options;
  if (std::any_of(builds.books.begin(), builds.books.end(),
                  [](const auto& book) { return book.has_value(); })) {
    note_build(build_books(system, root, builds.books, options), result);
  }
  if (builds.wp) {
    std::vector<WpLine> none;
    note_build(build_wp(system, root, none, options), result);
  }
  // A message file there is kept as it is.
  if (existing(system, layout.messages)) result.heading_without_text_c = false;
  const Owner owner = installation_owner(system, root);
  write_new(system, layout.messages, message_bytes, owner, result);
  const std::optional<std::string> config_there = existing(system, layout.config);
  write_new(system, layout.station,
            station_text({request.own_call.value_or(""), request.text_c.value_or(""),
                          request.text_v.value_or("")},
                         root_bytes),
            owner, result);
  const std::string station = existing(system, layout.station).value_or("");
  result.config = config_there.value_or(layout.config);
  // What is kept is read as a write of it would reach it (no link but the
  // owner's, no FIFO, nothing of another user's when root reads it), and
  // whole: the program's own readers, which find_elsewhere reads it with,
  // take a failed read for the end, and --repair would rewrite a file it
  // could not read as one without values.
  for (const std::string& kept_file : {config_there.value_or(""), station}) {
    if (!kept_file.empty()) check_readable(system, kept_file, owner, request.repair, result);
  }
  if (!result.failures.empty()) return result;
  const Kept kept =
      find_elsewhere(system, config_there.value_or(""), station, layout, root, result);
  if (request.repair && result.failures.empty() && kept.station_read && !request.own_call &&
      kept.station.texts.own_call.empty()) {
    result.failures.push_back(station + " gives no own call, and --repair keeps the call it "
                              "finds there; give --call CALL");
  }
  if (request.repair && result.failures.empty()) {
    repair(system, request, layout, written, root_bytes, result.config, station, kept,
           message_bytes, result);
  }
  // Last, and only when everything it names is in place.
  if (result.failures.empty() && !config_there) {
    write_new(system, layout.config,
              config_text(written.station, written.book_root, written.messages),
              owner, result);
  }
  Settings now;
  if (load_station_file(program_bytes(station).value_or(std::string()), now)) {
    result.own_call = now.texts.own_call;
  }
  if (result.ok()) {
    result.user_default =
        point_default_config(system, request.user_default, result.config,
                             request.default_wish);
  }
  return result;
}

}  // namespace talven::tools
