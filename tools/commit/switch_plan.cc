#include "commit/switch_plan.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "base/decimal.h"
#include "system/guarded_directory.h"
#include "system/lock.h"
#include "system/paths.h"
#include "system/sync.h"
#include "system/temporaries.h"

namespace talven::tools {

namespace {

constexpr const char* kPlanPrefix = ".talven-book-plan.";
constexpr const char* kPlanHeading = "talven-book switch plan";
// A plan names a few switches; a file much larger is none of the tool's.
constexpr size_t kMostPlanBytes = size_t{1} << 20;

// A name or path on one line: '%' and the line feed written as %25 and
// %0A.
std::string escaped(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '%') {
      out += "%25";
    } else if (c == '\n') {
      out += "%0A";
    } else {
      out += c;
    }
  }
  return out;
}

std::string unescaped(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && text.substr(i, 3) == "%25") {
      out += '%';
      i += 2;
    } else if (text[i] == '%' && text.substr(i, 3) == "%0A") {
      out += '\n';
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string inode_text(const FileInode& id) {
  return std::to_string(id.device) + " " + std::to_string(id.inode);
}

std::optional<FileInode> parse_inode(std::string_view text) {
  const size_t space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const std::optional<uint64_t> device = parse_unsigned(text.substr(0, space));
  const std::optional<uint64_t> inode = parse_unsigned(text.substr(space + 1));
  if (!device || !inode) return std::nullopt;
  return FileInode{*device, *inode};
}

std::string plan_text(const FileInode& installation, const std::vector<PlannedSwitch>& switches) {
  std::string text = std::string(kPlanHeading) + "\n";
  text += "installation " + inode_text(installation) + "\n";
  for (const PlannedSwitch& s : switches) {
    text += std::string("switch ") + (s.set ? "set" : "file") + "\n";
    if (s.through.empty()) {
      text += "dir " + escaped(s.dir.empty() ? "." : s.dir) + "\n";
    } else {
      text += "through " + inode_text(s.dir_inode) + " " + escaped(s.through) + "\n";
    }
    text += "final " + escaped(s.final_name) + "\n";
    text += "waiting " + escaped(s.waiting_name) + "\n";
    text += "previous " + escaped(s.previous_name) + "\n";
    text += "fresh " + inode_text(s.fresh) + "\n";
    text += "old " + inode_text(s.old) + "\n";
  }
  return text + "end\n";
}

// A plan read back: its switches, whether its end came (a plan cut short
// was stopped before its writer's first switch), or why it is none of the
// tool's.
struct PlanRead {
  FileInode installation;
  std::vector<PlannedSwitch> switches;
  bool complete = false;
  std::string wrong;  // not empty: what is not as the tool writes it
};

// True when the names of `s` have the forms a writer gives them, in a
// directory that is a place below the plan's.
bool names_as_written(const PlannedSwitch& s) {
  if (!is_plain_name(s.final_name)) return false;
  const std::string hidden = "." + s.final_name;
  if (s.previous_name != hidden + ".previous") return false;
  if (!s.waiting_name.starts_with(hidden + ".tmp-") || !is_temporary_name(s.waiting_name)) {
    return false;
  }
  if (!s.fresh.known() || s.fresh == s.old) return false;
  const std::string& place = s.through.empty() ? s.dir : s.through;
  const std::optional<std::vector<std::string>> names = relative_names(place);
  return names && (s.through.empty() || !names->empty());
}

PlanRead parse_plan(const std::string& text) {
  PlanRead read;
  size_t at = 0;
  int line_number = 0;
  bool have_place = false;
  const auto wrong = [&](const std::string& why) {
    read.wrong = "line " + std::to_string(line_number) + " " + why;
    return read;
  };
  // Each pass takes one whole line.
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    const std::string_view line(text.data() + at, end - at);
    at = end + 1;
    ++line_number;
    if (line_number == 1) {
      if (line != kPlanHeading) return wrong("is not the heading of a plan");
      continue;
    }
    const size_t space = line.find(' ');
    if (line == "end") {
      if (!read.switches.empty() && !have_place) return wrong("ends a switch that names no place");
      for (const PlannedSwitch& s : read.switches) {
        if (!names_as_written(s)) {
          read.wrong = "a switch names " + s.dir + s.through + "/" + s.final_name + ", " +
                       s.waiting_name + " and " + s.previous_name +
                       ", which are not a place and names that talven-book writes";
          return read;
        }
      }
      read.complete = true;
      return read;
    }
    if (space == std::string_view::npos) return wrong("is not KEY VALUE");
    const std::string_view key = line.substr(0, space);
    const std::string_view value = line.substr(space + 1);
    if (key == "installation") {
      const std::optional<FileInode> id = parse_inode(value);
      if (!id || line_number != 2) return wrong("does not name the installation");
      read.installation = *id;
      continue;
    }
    if (line_number == 2) return wrong("does not name the installation");
    if (key == "switch") {
      if (!read.switches.empty() && !have_place) return wrong("begins a switch before one names its place");
      if (value != "set" && value != "file") return wrong("names no kind of switch");
      read.switches.emplace_back();
      read.switches.back().set = value == "set";
      have_place = false;
      continue;
    }
    if (read.switches.empty()) return wrong("comes before the first switch");
    PlannedSwitch& s = read.switches.back();
    if (key == "dir") {
      s.dir = unescaped(value);
      if (s.dir == ".") s.dir.clear();
      have_place = true;
    } else if (key == "through") {
      // "through DEV INO PATH"
      const size_t first = value.find(' ');
      const size_t second = first == std::string_view::npos ? first : value.find(' ', first + 1);
      const std::optional<FileInode> id =
          second == std::string_view::npos ? std::nullopt : parse_inode(value.substr(0, second));
      if (!id) return wrong("names no directory");
      s.dir_inode = *id;
      s.through = unescaped(value.substr(second + 1));
      have_place = true;
    } else if (key == "final") {
      s.final_name = unescaped(value);
    } else if (key == "waiting") {
      s.waiting_name = unescaped(value);
    } else if (key == "previous") {
      s.previous_name = unescaped(value);
    } else if (key == "fresh" || key == "old") {
      const std::optional<FileInode> id = parse_inode(value);
      if (!id) return wrong("names no file");
      (key == "fresh" ? s.fresh : s.old) = *id;
    } else {
      return wrong("has an unknown key");
    }
  }
  // Cut short: written no further than this before the writer stopped.
  return read;
}

// Puts back one switch of a stopped write, as far as the files in `d`
// show it was made.  Appends the final path to `put_back` when it was put
// back, a message to `problems` when it could not be.
void undo_switch(System& system, const DirectoryHandle& d, const PlannedSwitch& s,
                 std::vector<std::string>& put_back, std::vector<std::string>& problems) {
  const auto inode = [&](const std::string& name) { return inode_at(system, d, name); };
  const auto moved = [&](const std::string& from, const std::string& to) {
    return system.rename_at(d, from, to, System::Replace::kYes);
  };
  const std::string final_path = entry_path(d, s.final_name);
  const FileInode now = inode(s.final_name);
  const bool switched = now == s.fresh && s.fresh.known();
  const auto failed = [&](const std::string& why) {
    problems.push_back("the new " + final_path + " stays in place: " + why);
  };
  if (s.set) {
    if (switched) {
      if (!s.old.known()) {
        if (moved(s.final_name, s.waiting_name)) {
          put_back.push_back(final_path);
        } else {
          failed("it cannot be renamed away: " + std::string(error_text(errno)));
        }
      } else if (inode(s.waiting_name) == s.old) {
        // Exchanged: the old set waits under the new one's hidden name.
        if (system.exchange_at(d, s.waiting_name, s.final_name)) {
          put_back.push_back(final_path);
        } else {
          failed("the old one cannot be exchanged back: " + std::string(error_text(errno)));
        }
      } else if (inode(s.previous_name) == s.old) {
        // Switched by two renames: the old set was renamed away first.
        if (moved(s.final_name, s.waiting_name) && moved(s.previous_name, s.final_name)) {
          put_back.push_back(final_path);
        } else {
          failed("the old one cannot be renamed back: " + std::string(error_text(errno)));
        }
      } else {
        failed("the old one is no longer there to put back");
      }
    } else if (!now.known() && s.old.known() && inode(s.previous_name) == s.old) {
      // Stopped between the two renames: the old set is renamed away, the
      // new one not yet in.
      if (moved(s.previous_name, s.final_name)) {
        put_back.push_back(final_path);
      } else {
        problems.push_back(final_path + " is missing, and the old one cannot be renamed back "
                           "from " + entry_path(d, s.previous_name) + ": " + error_text(errno));
      }
    }
    if (inode(s.waiting_name) == s.fresh) system.remove_tree_at(d, s.waiting_name);
    return;
  }
  if (switched) {
    if (!s.old.known()) {
      if (system.remove_at(d, s.final_name)) {
        put_back.push_back(final_path);
      } else {
        failed("it cannot be removed: " + std::string(error_text(errno)));
      }
    } else if (inode(s.previous_name) == s.old) {
      if (moved(s.previous_name, s.final_name)) {
        put_back.push_back(final_path);
      } else {
        failed("the old one cannot be renamed back: " + std::string(error_text(errno)));
      }
    } else {
      failed("this file system kept no second name of the old one to put back");
    }
  } else if (now == s.old && s.old.known() && inode(s.previous_name) == s.old) {
    // The second name the write gave the old file, to put it back by.
    system.remove_at(d, s.previous_name);
  }
  if (inode(s.waiting_name) == s.fresh) system.remove_at(d, s.waiting_name);
}

std::string listed(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

std::string user_text(uint32_t user) { return "user " + std::to_string(user); }

std::string mode_text(uint32_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", mode & 07777);
  return text;
}

// The directory the switch `s` of a plan in `root` (owned by `owner`) was
// made in, held; closed with `error` set when it cannot be reached as the
// plan names it.
DirectoryHandle place_of_switch(System& system, const DirectoryHandle& root, const Owner& owner,
                                const PlannedSwitch& s, std::string* error) {
  if (s.through.empty()) return open_below(system, root, s.dir, owner, false, error);
  // The owner's link, reached as any place below ROOT, and the directory
  // it leads into, which must be the one the write held.
  const DirectoryHandle link_dir = open_below(system, root, parent_path(s.through), owner, false, error);
  if (!link_dir.is_open()) return DirectoryHandle();
  const std::string link = file_name(s.through);
  FileStatus st;
  const std::optional<std::string> target = system.link_target_at(link_dir, link);
  if (!system.status_at(link_dir, link, &st) || !st.is_link() || !target ||
      st.user != owner.user || file_name(*target) != s.final_name) {
    *error = entry_path(link_dir, link) + " is no longer the owner's link to " + s.final_name;
    return DirectoryHandle();
  }
  const std::string parent = parent_path(*target);
  const std::string place = is_absolute_path(*target)
                                ? parent
                                : joined(link_dir.path, parent.empty() ? "." : parent);
  DirectoryHandle dir = system.open_directory(place, Follow::kYes);
  if (!dir.is_open() || inode_at(system, dir, ".") != s.dir_inode) {
    *error = place + ", where " + entry_path(link_dir, link) + " leads, is not the directory "
             "the write switched in";
    return DirectoryHandle();
  }
  if (std::string why = directory_refusal(system, dir, owner, Trust::kByPath, 0); !why.empty()) {
    *error = why;
    return DirectoryHandle();
  }
  return dir;
}

}  // namespace

FileInode inode_of(System& system, const std::string& path) {
  FileStatus st;
  if (!system.status(path, Follow::kNo, &st)) return {};
  return st.inode;
}

FileInode inode_at(System& system, const DirectoryHandle& dir, std::string_view name) {
  FileStatus st;
  if (name == ".") {
    if (!system.status_of(dir.fd.get(), &st)) return {};
    return st.inode;
  }
  if (!system.status_at(dir, name, &st)) return {};
  return st.inode;
}

bool is_plan_name(const std::string& name) {
  return name.starts_with(kPlanPrefix) &&
         parse_unsigned(std::string_view(name).substr(std::strlen(kPlanPrefix))).has_value();
}

bool SwitchPlan::write(System& system, const DirectoryHandle& dir, const Owner& owner,
                       const std::vector<PlannedSwitch>& switches, std::string* error) {
  const std::string name = kPlanPrefix + std::to_string(system.process_id());
  const std::string path = entry_path(dir, name);
  system.remove_at(dir, name);  // one of this process's own, from a write before
  Descriptor fd = system.open_at(dir, name, System::Access::kCreateNew);
  if (!fd.is_open()) {
    *error = "cannot write the plan of the switches " + path + ": " + error_text(errno);
    return false;
  }
  give_to_owner(system, fd.get(), owner);
  // Held while the write runs: a plan whose lock is free is a stopped one's.
  Lock lock;
  std::string unused;
  lock.lock_at(system, dir, name, &unused);
  if (!system.write_all(fd.get(), plan_text(inode_at(system, dir, "."), switches)) ||
      !system.sync(fd.get())) {
    *error = "cannot write the plan of the switches " + path + ": " + error_text(errno);
    fd.reset();
    system.remove_at(dir, name);
    return false;
  }
  if (!system.sync_held(dir)) {
    *error = "cannot sync the directory " + dir.path + ": " + error_text(errno);
    fd.reset();
    system.remove_at(dir, name);
    return false;
  }
  system_ = &system;
  dir_ = &dir;
  name_ = name;
  fd_ = std::move(fd);
  lock_ = std::move(lock);
  return true;
}

bool SwitchPlan::remove(std::string* error) {
  if (name_.empty()) return true;
  const std::string name = name_;
  name_.clear();
  fd_.reset();  // (Windows removes no file that is open without sharing)
  const bool removed = system_->remove_at(*dir_, name);
  if (!removed) *error = "cannot remove " + entry_path(*dir_, name) + ": " + error_text(errno);
  bool synced = removed && system_->sync_held(*dir_);
  if (removed && !synced) {
    *error = "cannot sync the directory " + dir_->path + ": " + error_text(errno);
  }
  lock_ = Lock();
  return removed && synced;
}

std::vector<std::string> roll_back_stopped_writes(System& system, const std::string& dir) {
  std::vector<std::string> messages;
  for (StoppedWrite& found : stopped_writes(system, dir, StoppedWrites::kRollBack, "")) {
    messages.push_back(std::move(found.message));
  }
  return messages;
}

std::vector<StoppedWrite> stopped_writes(System& system, const std::string& dir,
                                         StoppedWrites what, const std::string& repair) {
  std::vector<StoppedWrite> messages;
  // The installation is held from here on: every plan is read, and every
  // switch put back, in the directory opened now.
  // (Root follows no other user's link on the way to it.)
  std::string unused;
  const DirectoryHandle root = open_directory_path(system, dir, &unused);
  FileStatus root_status;
  if (!root.is_open() || !system.status_of(root.fd.get(), &root_status)) return messages;
  const Owner owner{root_status.user, root_status.group, true};
  std::vector<std::string> names;
  std::vector<std::string> entries;
  system.names_at(root, &entries);
  for (const std::string& name : entries) {
    if (is_plan_name(name)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string path = entry_path(root, name);
    const std::string process = name.substr(std::strlen(kPlanPrefix));
    const auto left_alone = [&](const std::string& why) {
      messages.push_back({StoppedWrite::Kind::kLeftAlone, path, path + " is left alone: " + why});
    };
    FileStatus st;
    if (!system.status_at(root, name, &st)) continue;
    if (!st.is_file()) {
      left_alone("it is not a regular file, so it is none of talven-book's plans; remove it");
      continue;
    }
    // A plan whose lock is held is that of a write still running.
    Lock plan_lock;
    std::string unused;
    if (plan_lock.lock_at(system, root, name, &unused) != Lock::Taken::kHeld) continue;
    if (st.links > 1) {
      left_alone("it has " + std::to_string(st.links) + " names (a hard link), which a plan "
                 "talven-book writes never has; remove it");
      continue;
    }
    if (st.user != owner.user && st.user != 0) {
      left_alone("it belongs to " + user_text(st.user) + ", not to the installation's owner (" +
                 user_text(owner.user) + ") or root, so it is none of talven-book's plans; "
                 "remove it");
      continue;
    }
    if ((st.mode & 0022 & ~root_status.mode) != 0) {
      left_alone("others may write in it (mode " + mode_text(st.mode) + ", and " + dir +
                 " is " + mode_text(root_status.mode) + "), so it is not taken for a plan of "
                 "talven-book's; remove it");
      continue;
    }
    Descriptor fd = system.open_at(root, name, System::Access::kRead);
    FileStatus opened;
    if (!fd.is_open() || !system.status_of(fd.get(), &opened) || opened.inode != st.inode) {
      continue;  // gone or replaced meanwhile: the next command looks again
    }
    const std::optional<std::string> text = system.read_all(fd.get(), kMostPlanBytes);
    fd.reset();
    if (!text) {
      left_alone("it cannot be read, or holds more than a plan does: " +
                 std::string(error_text(errno)));
      continue;
    }
    PlanRead plan = parse_plan(*text);
    if (!plan.wrong.empty()) {
      left_alone("it is not a plan as talven-book writes one (" + plan.wrong + "); remove it");
      continue;
    }
    const FileInode here = root_status.inode;
    if (plan.complete && plan.installation != here) {
      left_alone("it is the plan of a write in another installation (the directory with "
                 "device and inode " + inode_text(plan.installation) + "; this one is " +
                 inode_text(here) + "): a copy of an installation made while a write switched "
                 "in its files carries it, and it is never applied here; remove it");
      continue;
    }
    if (system.user() != owner.user && !system.is_root()) {
      left_alone("a write stopped while it switched in its files (process " + process +
                 "); it is put back only by a run of the installation's owner (" +
                 user_text(owner.user) + ") or root, such as " +
                 (repair.empty() ? std::string("the owner's next write there") : repair));
      continue;
    }
    if (what == StoppedWrites::kReport) {
      messages.push_back(
          {StoppedWrite::Kind::kStopped, path,
           "a write stopped while it switched in its files (process " + process +
               ") left this plan: until it is put back a lookup may find some books of that "
               "write new and others old; " +
               (repair.empty()
                    ? std::string("the next talven-book command that writes there")
                    : repair + " (or the next talven-book command that writes there)") +
               " puts it back"});
      continue;
    }
    // The directories of the switches, held and locked as a writer locks
    // them, so that no write runs in them meanwhile.
    std::vector<std::unique_ptr<DirectoryHandle>> places;
    std::vector<const DirectoryHandle*> place_of;  // by switch
    std::vector<Lock> locks;
    std::string unreachable;
    bool busy = false;
    for (const PlannedSwitch& s : plan.complete ? plan.switches : std::vector<PlannedSwitch>{}) {
      std::string why;
      DirectoryHandle held = place_of_switch(system, root, owner, s, &why);
      if (!held.is_open()) {
        unreachable = why;
        break;
      }
      const FileInode id = inode_at(system, held, ".");
      const auto same = std::find_if(places.begin(), places.end(), [&](const auto& p) {
        return inode_at(system, *p, ".") == id;
      });
      if (same != places.end()) {
        place_of.push_back(same->get());
        continue;
      }
      Lock lock;
      if (lock.lock_at(system, held, ".", &why) == Lock::Taken::kBusy) busy = true;
      locks.push_back(std::move(lock));
      places.push_back(std::make_unique<DirectoryHandle>(std::move(held)));
      place_of.push_back(places.back().get());
    }
    if (!unreachable.empty()) {
      left_alone("a write stopped while it switched in its files (process " + process +
                 "), but its switches cannot be put back as it names them: " + unreachable);
      continue;
    }
    if (busy) continue;  // a write runs there now; the next command rolls back
    std::vector<std::string> put_back;
    std::vector<std::string> problems;
    for (size_t i = plan.switches.size(); plan.complete && i > 0; --i) {
      undo_switch(system, *place_of[i - 1], plan.switches[i - 1], put_back, problems);
    }
    std::vector<std::string> unsynced;
    for (const auto& place : places) {
      if (!system.sync_held(*place)) {
        unsynced.push_back("cannot sync the directory " + place->path + ": " +
                           error_text(errno));
      }
    }
    system.remove_at(root, name);
    if (!system.sync_held(root)) {
      unsynced.push_back("cannot sync the directory " + root.path + ": " + error_text(errno));
    }
    std::string message = "a write stopped while it switched in its files (process " +
                          process + ") ";
    if (!put_back.empty()) {
      message += "was rolled back: " + listed(put_back) + (put_back.size() == 1 ? " is" : " are") +
                 " as before it";
    } else {
      message += "had switched nothing in; its plan was removed";
    }
    for (const std::string& problem : problems) message += "; " + problem;
    if (!unsynced.empty()) {
      message += "; but " + listed(unsynced) +
                 ", so until the system writes the directory out a crash could bring the "
                 "stopped write's files back";
    }
    messages.push_back({StoppedWrite::Kind::kRolledBack, path, message});
  }
  return messages;
}

}  // namespace talven::tools
