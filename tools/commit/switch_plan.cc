#include "commit/switch_plan.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "base/decimal.h"
#include "system/lock.h"
#include "system/paths.h"
#include "system/sync.h"

namespace talven::tools {

namespace {

constexpr const char* kPlanPrefix = ".talven-book-plan.";
constexpr const char* kPlanHeading = "talven-book switch plan";

// A path on one line: '%' and the line feed written as %25 and %0A.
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

std::string plan_text(const std::vector<PlannedSwitch>& switches) {
  std::string text = std::string(kPlanHeading) + "\n";
  for (const PlannedSwitch& s : switches) {
    text += std::string("switch ") + (s.set ? "set" : "file") + "\n";
    text += "final " + escaped(s.final_path) + "\n";
    text += "waiting " + escaped(s.waiting_path) + "\n";
    text += "previous " + escaped(s.previous_path) + "\n";
    text += "fresh " + inode_text(s.fresh) + "\n";
    text += "old " + inode_text(s.old) + "\n";
  }
  return text + "end\n";
}

// The switches of a plan's text; `complete` tells whether its end came
// (a plan cut short was stopped before its writer's first switch).
std::vector<PlannedSwitch> parse_plan(const std::string& text, bool& complete) {
  std::vector<PlannedSwitch> switches;
  complete = false;
  size_t at = 0;
  bool heading = false;
  // Each pass takes one whole line.
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    const std::string_view line(text.data() + at, end - at);
    at = end + 1;
    if (!heading) {
      if (line != kPlanHeading) return {};
      heading = true;
      continue;
    }
    if (line == "end") {
      complete = true;
      break;
    }
    const size_t space = line.find(' ');
    if (space == std::string_view::npos) return {};
    const std::string_view key = line.substr(0, space);
    const std::string_view value = line.substr(space + 1);
    if (key == "switch") {
      switches.emplace_back();
      switches.back().set = value == "set";
      continue;
    }
    if (switches.empty()) return {};
    PlannedSwitch& s = switches.back();
    if (key == "final") {
      s.final_path = unescaped(value);
    } else if (key == "waiting") {
      s.waiting_path = unescaped(value);
    } else if (key == "previous") {
      s.previous_path = unescaped(value);
    } else if (key == "fresh" || key == "old") {
      const std::optional<FileInode> id = parse_inode(value);
      if (!id) return {};
      (key == "fresh" ? s.fresh : s.old) = *id;
    }
  }
  return switches;
}

// Puts back one switch of a stopped write, as far as the files show it was
// made.  Appends the final path to `put_back` when it was put back, a
// message to `problems` when it could not be.
void undo_switch(System& system, const PlannedSwitch& s, std::vector<std::string>& put_back,
                 std::vector<std::string>& problems) {
  const auto inode_of = [&](const std::string& path) { return tools::inode_of(system, path); };
  const auto moved = [&](const std::string& from, const std::string& to) {
    return system.rename(from, to, System::Replace::kYes);
  };
  const FileInode now = inode_of(s.final_path);
  const bool switched = now == s.fresh && s.fresh.known();
  const auto failed = [&](const std::string& why) {
    problems.push_back("the new " + s.final_path + " stays in place: " + why);
  };
  if (s.set) {
    if (switched) {
      if (!s.old.known()) {
        if (moved(s.final_path, s.waiting_path)) {
          put_back.push_back(s.final_path);
        } else {
          failed("it cannot be renamed away: " + std::string(error_text(errno)));
        }
      } else if (inode_of(s.waiting_path) == s.old) {
        // Exchanged: the old set waits under the new one's hidden name.
        if (system.exchange(s.waiting_path, s.final_path)) {
          put_back.push_back(s.final_path);
        } else {
          failed("the old one cannot be exchanged back: " + std::string(error_text(errno)));
        }
      } else if (inode_of(s.previous_path) == s.old) {
        // Switched by two renames: the old set was renamed away first.
        if (moved(s.final_path, s.waiting_path) && moved(s.previous_path, s.final_path)) {
          put_back.push_back(s.final_path);
        } else {
          failed("the old one cannot be renamed back: " + std::string(error_text(errno)));
        }
      } else {
        failed("the old one is no longer there to put back");
      }
    } else if (!now.known() && s.old.known() && inode_of(s.previous_path) == s.old) {
      // Stopped between the two renames: the old set is renamed away, the
      // new one not yet in.
      if (moved(s.previous_path, s.final_path)) {
        put_back.push_back(s.final_path);
      } else {
        problems.push_back(s.final_path + " is missing, and the old one cannot be renamed back "
                           "from " + s.previous_path + ": " + error_text(errno));
      }
    }
    if (inode_of(s.waiting_path) == s.fresh) system.remove_tree(s.waiting_path);
    return;
  }
  if (switched) {
    if (!s.old.known()) {
      if (system.remove_file(s.final_path)) {
        put_back.push_back(s.final_path);
      } else {
        failed("it cannot be removed: " + std::string(error_text(errno)));
      }
    } else if (inode_of(s.previous_path) == s.old) {
      if (moved(s.previous_path, s.final_path)) {
        put_back.push_back(s.final_path);
      } else {
        failed("the old one cannot be renamed back: " + std::string(error_text(errno)));
      }
    } else {
      failed("this file system kept no second name of the old one to put back");
    }
  } else if (now == s.old && s.old.known() && inode_of(s.previous_path) == s.old) {
    // The second name the write gave the old file, to put it back by.
    system.remove_file(s.previous_path);
  }
  if (inode_of(s.waiting_path) == s.fresh) system.remove_file(s.waiting_path);
}

std::string listed(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

}  // namespace

FileInode inode_of(System& system, const std::string& path) {
  FileStatus st;
  if (!system.status(path, Follow::kNo, &st)) return {};
  return st.inode;
}

bool is_plan_name(const std::string& name) {
  return name.starts_with(kPlanPrefix) &&
         parse_unsigned(std::string_view(name).substr(std::strlen(kPlanPrefix))).has_value();
}

bool SwitchPlan::write(System& system, const std::string& dir,
                       const std::vector<PlannedSwitch>& switches, std::string* error) {
  const std::string path = dir + "/" + kPlanPrefix + std::to_string(system.process_id());
  system.remove_file(path);  // one of this process's own, from a write before
  Descriptor fd = system.create_new(path);
  if (!fd.is_open()) {
    *error = "cannot write the plan of the switches " + path + ": " + error_text(errno);
    return false;
  }
  // Held while the write runs: a plan whose lock is free is a stopped one's.
  Lock lock;
  std::string unused;
  lock.lock_existing(system, path, &unused);
  if (!system.write_all(fd.get(), plan_text(switches)) || !system.sync(fd.get())) {
    *error = "cannot write the plan of the switches " + path + ": " + error_text(errno);
    fd.reset();
    system.remove_file(path);
    return false;
  }
  if (!sync_directory(system, dir, error)) {
    fd.reset();
    system.remove_file(path);
    return false;
  }
  system_ = &system;
  path_ = path;
  fd_ = std::move(fd);
  lock_ = std::move(lock);
  return true;
}

bool SwitchPlan::remove(std::string* error) {
  if (path_.empty()) return true;
  const std::string path = path_;
  path_.clear();
  fd_.reset();  // (Windows removes no file that is open without sharing)
  const bool removed = system_->remove_file(path);
  if (!removed) *error = "cannot remove " + path + ": " + error_text(errno);
  const bool synced = removed && sync_directory(*system_, parent_of(path), error);
  lock_ = Lock();
  return removed && synced;
}

std::vector<std::string> roll_back_stopped_writes(System& system, const std::string& dir) {
  std::vector<std::string> messages;
  std::vector<std::string> names;
  std::vector<std::string> entries;
  system.names(dir, &entries);
  for (const std::string& name : entries) {
    if (is_plan_name(name)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string path = dir + "/" + name;
    const std::string process = name.substr(std::strlen(kPlanPrefix));
    // A plan whose lock is held is that of a write still running.
    Lock plan_lock;
    std::string unused;
    if (plan_lock.lock_existing(system, path, &unused) != Lock::Taken::kHeld) continue;
    Descriptor fd = system.open_to_read(path, Follow::kNo);
    if (!fd.is_open()) continue;
    bool complete = false;
    const std::vector<PlannedSwitch> switches =
        parse_plan(system.read_all(fd.get()).value_or(std::string()), complete);
    fd.reset();
    // The directories of the switches, locked as a writer locks them, so
    // that no write runs in them meanwhile.
    std::vector<Lock> locks;
    std::vector<std::string> dirs;
    bool busy = false;
    for (const PlannedSwitch& s : complete ? switches : std::vector<PlannedSwitch>{}) {
      const std::string parent = parent_of(s.final_path);
      if (std::find(dirs.begin(), dirs.end(), parent) != dirs.end()) continue;
      dirs.push_back(parent);
      Lock lock;
      std::string why;
      if (lock.lock_directory(system, parent, &why) == Lock::Taken::kBusy) busy = true;
      locks.push_back(std::move(lock));
    }
    if (busy) continue;  // a write runs there now; the next command rolls back
    std::vector<std::string> put_back;
    std::vector<std::string> problems;
    for (auto it = switches.rbegin(); complete && it != switches.rend(); ++it) {
      undo_switch(system, *it, put_back, problems);
    }
    std::vector<std::string> unsynced;
    for (const std::string& d : dirs) {
      std::string why;
      if (!sync_directory(system, d, &why)) unsynced.push_back(why);
    }
    system.remove_file(path);
    std::string why;
    if (!sync_directory(system, dir, &why)) unsynced.push_back(why);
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
    messages.push_back(message);
  }
  return messages;
}

}  // namespace talven::tools
