/*
 * Holds a whole file system in memory: a map from ids to inodes, in which directories name their
 * entries by id and id 1 is the root. Path calls resolve names with find, parent and entry, change
 * the tree mostly through enter and drop_entry, which keep link counts and parents right, and then
 * report the finished change through step. Descriptors are numbers looked up in open_, and calls
 * relative to a held directory become path calls by way of held_entry. Syncing copies an inode's
 * live state into its durable state, and crashed builds a new system from the durable state alone.
 * Failures are mostly told by a false, zero or empty result with errno set.
 */
#include "system/memory_system.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace talven::tools {

// Live state and durable state sit side by side: `data` and `entries` change at once, while
// `synced` and `durable` change on a sync or when a test puts a file there. An inode stays in
// inodes_ after its last name is gone, because open descriptors and the `durable` names of a
// directory may still refer to its id.
struct MemorySystem::Inode {
  FileStatus::Type type = FileStatus::Type::kFile;
  std::string data;    // a file's bytes
  std::string synced;  // the bytes a crash leaves
  std::map<std::string, Id> entries;  // a directory's names
  std::map<std::string, Id> durable;  // the names a crash leaves
  std::string target;  // a link's
  // Kept up by enter and exchange, and needed for ".." and path_of. A file or link leaves it 0,
  // since it can have several names in several directories.
  Id parent = 0;       // a directory's
  uint32_t mode = 0644;
  uint32_t user = kUser;
  uint32_t group = kUser;
  // The number of directory entries that name this inode; 0 between make and enter.
  uint64_t links = 0;
};

// Each open has its own offset, so two descriptors on one file read and write at separate places
// in the same bytes.
struct MemorySystem::Open {
  Id id = 0;
  uint64_t offset = 0;
  bool append = false;
};

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The parts of `path` between its separators, without "." and empty ones.
std::vector<std::string> parts_of(const std::string& path) {
  // "/a//./b/" gives "a" and "b". A ".." is kept, because only find knows which directory it leads
  // to.
  std::vector<std::string> parts;
  size_t at = 0;
  // At the end of the path the search finds nothing, `end` becomes the size, and the last part is
  // taken; `at` then passes the size and the loop stops. An empty path runs once and adds nothing.
  while (at <= path.size()) {
    const size_t end = std::min(path.find_first_of("/\\", at), path.size());
    const std::string part = path.substr(at, end - at);
    if (!part.empty() && part != ".") parts.push_back(part);
    at = end + 1;
  }
  return parts;
}

// No signal is ever held back here, so none is ever pending.
class NoSignals final : public InterruptsHold {
 public:
  int pending() const override { return 0; }
};

}  // namespace

// The root is its own parent, so "/.." stays at "/". No entry names it, so its one link is set by
// hand. Its id is 1 because 0 is what the lookups return for a failure.
MemorySystem::MemorySystem() {
  auto root = std::make_unique<Inode>();
  root->type = FileStatus::Type::kDirectory;
  root->mode = 0755;
  root->parent = 1;
  root->links = 1;
  inodes_[1] = std::move(root);
}

// Inodes are copied one by one under the same ids, so the two trees change apart from each other.
// Open descriptors, locks, recorded steps, tasks and on_step are not carried over.
MemorySystem::MemorySystem(const MemorySystem& other)
    : System(),
      clock(other.clock),
      next_id_(other.next_id_),
      temporary_count_(other.temporary_count_) {
  for (const auto& [id, inode] : other.inodes_) inodes_[id] = std::make_unique<Inode>(*inode);
}

// Defined here because destroying the inodes needs the full Inode type, which the header only
// declares.
MemorySystem::~MemorySystem() = default;

// ------------------------------------------------------------------ tree

MemorySystem::Id MemorySystem::make(FileStatus::Type type) {
  // The new inode has no name and no links until enter gives it one. Callers check that the name
  // is free first, so that a refused call leaves no stray inode behind.
  const Id id = next_id_++;
  auto inode = std::make_unique<Inode>();
  inode->type = type;
  inode->mode = type == FileStatus::Type::kDirectory ? 0755 : 0644;
  inodes_[id] = std::move(inode);
  return id;
}

// Names `id` in `dir`, taking the name from whatever held it before and lowering that inode's link
// count. A directory also learns its new parent here. `durable` is untouched, so the name is lost
// in a crash until the directory is synced.
void MemorySystem::enter(Id dir, const std::string& name, Id id) {
  Inode& d = *inodes_.at(dir);
  if (const auto old = d.entries.find(name); old != d.entries.end()) --inodes_.at(old->second)->links;
  d.entries[name] = id;
  Inode& entered = *inodes_.at(id);
  ++entered.links;
  if (entered.type == FileStatus::Type::kDirectory) entered.parent = dir;
}

// Takes away the name only. The inode stays in inodes_, so open descriptors still read it and a
// crash can bring an unsynced removal back. A missing name changes nothing.
void MemorySystem::drop_entry(Id dir, const std::string& name) {
  Inode& d = *inodes_.at(dir);
  const auto found = d.entries.find(name);
  if (found == d.entries.end()) return;
  --inodes_.at(found->second)->links;
  d.entries.erase(found);
}

// Walks from the root one part at a time and returns the id reached, or 0 with errno set. Links in
// the middle of a path are followed whatever `follow` says; it decides only about the last part.
// Separators at the end do not count, as parts_of drops them.
MemorySystem::Id MemorySystem::find(const std::string& path, Follow follow) {
  if (path.empty() || !is_separator(path[0])) {
    errno = ENOENT;
    return 0;
  }
  std::vector<std::string> parts = parts_of(path);
  Id at = 1;
  int links_followed = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    const Inode& dir = *inodes_.at(at);
    if (dir.type != FileStatus::Type::kDirectory) {
      errno = ENOTDIR;
      return 0;
    }
    // Links before this part are already resolved, so ".." after a link goes to the parent of the
    // link's target, not to the directory that holds the link.
    if (parts[i] == "..") {
      at = dir.parent;
      continue;
    }
    const auto found = dir.entries.find(parts[i]);
    if (found == dir.entries.end()) {
      errno = ENOENT;
      return 0;
    }
    const Inode& next = *inodes_.at(found->second);
    const bool last = i + 1 == parts.size();
    if (next.type == FileStatus::Type::kLink && (!last || follow == Follow::kYes)) {
      // Forty links may be followed in one lookup and the next one fails, which ends a link that
      // leads back to itself.
      if (++links_followed > 40) {
        errno = ELOOP;
        return 0;
      }
      // The target's parts take the link's place, from the root for an
      // absolute target, from the link's directory otherwise.
      std::vector<std::string> rest = parts_of(next.target);
      // For "/a/l/x" with `l` pointing to "../b", the walk stands in "/a" and goes on with "..",
      // "b", "x". With an absolute target it goes back to the root first.
      rest.insert(rest.end(), parts.begin() + static_cast<std::ptrdiff_t>(i) + 1, parts.end());
      if (!next.target.empty() && is_separator(next.target[0])) at = 1;
      parts = std::move(rest);
      // The loop's ++i wraps this round to 0, so the new list is walked from its first part.
      i = static_cast<size_t>(-1);
      continue;
    }
    at = found->second;
  }
  return at;
}

bool MemorySystem::parent(const std::string& path, Id* dir, std::string* name) {
  std::vector<std::string> parts = parts_of(path);
  // "/" and a path ending in ".." have no last name that could be made, moved or removed.
  if (parts.empty() || parts.back() == "..") {
    errno = EINVAL;
    return false;
  }
  *name = parts.back();
  parts.pop_back();
  std::string above = "/";
  for (const std::string& part : parts) above += part + "/";
  *dir = find(above, Follow::kYes);
  if (*dir == 0) return false;
  if (inodes_.at(*dir)->type != FileStatus::Type::kDirectory) {
    errno = ENOTDIR;
    return false;
  }
  return true;
}

// entry returns 0 both for a free name and for a directory that cannot be reached; `*dir` tells
// them apart, as it is set only once the directory is found. A link counts as taken even when its
// target is missing.
bool MemorySystem::free_name(const std::string& path, Id* dir, std::string* name) {
  if (entry(path, dir, name) != 0) {
    errno = EEXIST;
    return false;
  }
  return *dir != 0;
}

// Looks up the last name without following it, so a link is found as itself. This is what lets the
// removals act on the link and not on its target.
MemorySystem::Id MemorySystem::entry(const std::string& path, Id* dir, std::string* name) {
  *dir = 0;
  Id parent_id = 0;
  if (!parent(path, &parent_id, name)) return 0;
  *dir = parent_id;
  const auto& entries = inodes_.at(parent_id)->entries;
  const auto found = entries.find(*name);
  if (found == entries.end()) {
    errno = ENOENT;
    return 0;
  }
  return found->second;
}

// Works for directories only: it goes up by `parent`, which files leave at 0, and looks in the
// parent's entries for the name that carries this id.
std::string MemorySystem::path_of(Id id) const {
  if (id == 1) return "/";
  const Inode& inode = *inodes_.at(id);
  const Inode& up = *inodes_.at(inode.parent);
  for (const auto& [name, child] : up.entries) {
    // The root adds no text of its own, which gives "/a" and not "//a".
    if (child == id) return (inode.parent == 1 ? "" : path_of(inode.parent)) + "/" + name;
  }
  return "/";
}

// A file does not know its directories, so the tree is searched from the root for an entry with
// its id. A file with several names gets whichever is met first, and one with no name left gets
// "".
std::string MemorySystem::path_of_file(Id id) const {
  if (inodes_.at(id)->type == FileStatus::Type::kDirectory) return path_of(id);
  std::vector<std::pair<Id, std::string>> open = {{1, ""}};
  while (!open.empty()) {
    const auto [dir, path] = open.back();
    open.pop_back();
    for (const auto& [name, child] : inodes_.at(dir)->entries) {
      if (child == id) return path + "/" + name;
      if (inodes_.at(child)->type == FileStatus::Type::kDirectory) {
        open.emplace_back(child, path + "/" + name);
      }
    }
  }
  return "";
}

void MemorySystem::fill(Id id, FileStatus* out) const {
  const Inode& inode = *inodes_.at(id);
  *out = FileStatus();
  out->type = inode.type;
  // A link's size is the length of its target; a directory has no bytes and shows 0.
  out->size = inode.type == FileStatus::Type::kLink ? static_cast<int64_t>(inode.target.size())
                                                    : static_cast<int64_t>(inode.data.size());
  out->mode = inode.mode;
  out->user = inode.user;
  out->group = inode.group;
  out->links = inode.links;
  out->inode = {1, id};
  // No time is kept per inode, so this is the clock's present value and not the time of the last
  // write.
  out->modified = clock;
}

// Called after the change is made, so on_step sees the finished change in the tree and its own
// step already in the list. A crash can thus be tried after each recorded step.
void MemorySystem::step(const std::string& what) {
  steps_.push_back(what);
  if (on_step) on_step();
}

// ------------------------------------------------------------- for tests

void MemorySystem::put_directory(const std::string& path) {
  // Makes the missing directories on the way and records no step, so that a test's setup does not
  // show among the steps.
  Id at = 1;
  for (const std::string& part : parts_of(path)) {
    Inode& dir = *inodes_.at(at);
    const auto found = dir.entries.find(part);
    if (found != dir.entries.end()) {
      at = found->second;
      continue;
    }
    const Id made = make(FileStatus::Type::kDirectory);
    enter(at, part, made);
    // The whole entry list becomes durable, so other names in this directory that were not yet
    // synced will survive a crash too.
    inodes_.at(at)->durable = inodes_.at(at)->entries;
    at = made;
  }
}

void MemorySystem::put_file(const std::string& path, const std::string& text) {
  // The path needs at least one part, since `parts.back()` is taken unchecked. An existing name
  // gets a new inode; other names and open descriptors of the old file keep the old text.
  std::vector<std::string> parts = parts_of(path);
  const std::string name = parts.back();
  parts.pop_back();
  std::string dir_path = "/";
  for (const std::string& part : parts) dir_path += part + "/";
  put_directory(dir_path);
  const Id dir = find(dir_path, Follow::kYes);
  const Id made = make(FileStatus::Type::kFile);
  inodes_.at(made)->data = inodes_.at(made)->synced = text;
  enter(dir, name, made);
  inodes_.at(dir)->durable = inodes_.at(dir)->entries;
}

// Gives the live bytes, synced or not; a missing path and a directory both give no value.
std::optional<std::string> MemorySystem::file_text(const std::string& path) {
  const Id id = find(path, Follow::kYes);
  if (id == 0 || inodes_.at(id)->type != FileStatus::Type::kFile) return std::nullopt;
  return inodes_.at(id)->data;
}

// Directories add only what is in them, so an empty one leaves no trace in `out`. Links are shown
// as "-> target" and not followed, so a link cannot make this loop.
void MemorySystem::collect(Id id, const std::string& path,
                           std::map<std::string, std::string>& out) {
  const Inode& inode = *inodes_.at(id);
  switch (inode.type) {
    case FileStatus::Type::kFile: out[path] = inode.data; break;
    case FileStatus::Type::kLink: out[path] = "-> " + inode.target; break;
    case FileStatus::Type::kDirectory:
      for (const auto& [name, child] : inode.entries) {
        collect(child, (path == "/" ? "" : path) + "/" + name, out);
      }
      break;
    default: break;
  }
}

std::map<std::string, std::string> MemorySystem::names_below(const std::string& path) {
  std::map<std::string, std::string> out;
  const Id id = find(path, Follow::kNo);
  if (id != 0) collect(id, path, out);
  return out;
}

// A file synced as "ab" and then written to "abcd" comes back as "ab"; one whose directory was not
// synced since it was created is gone. Mode, owner and a link's target are taken as they stand
// now, synced or not.
MemorySystem MemorySystem::crashed() const {
  MemorySystem out;
  out.clock = clock;
  out.next_id_ = next_id_;
  out.temporary_count_ = temporary_count_;
  // The constructor has already made a root. Were it left, the check for copied ids below would
  // skip the real root and the result would be empty.
  out.inodes_.clear();
  // What the synced entries reach from the root, with the synced data.
  std::vector<Id> reached = {1};
  while (!reached.empty()) {
    const Id id = reached.back();
    reached.pop_back();
    // A file with two durable names is reached twice but copied once, so both names still share
    // one inode.
    if (out.inodes_.count(id) != 0) continue;
    auto copy = std::make_unique<Inode>(*inodes_.at(id));
    copy->data = copy->synced;
    copy->entries = copy->durable;
    // Counts start anew, as the live count includes names that were never synced. The loop below
    // adds one for each durable entry.
    copy->links = id == 1 ? 1 : 0;
    for (const auto& [name, child] : copy->durable) reached.push_back(child);
    out.inodes_[id] = std::move(copy);
  }
  for (const auto& [id, inode] : out.inodes_) {
    for (const auto& [name, child] : inode->entries) {
      Inode& entered = *out.inodes_.at(child);
      ++entered.links;
      // A directory moved since the last sync may return under its old parent, so `parent` is set
      // from the durable entry that names it.
      if (entered.type == FileStatus::Type::kDirectory) entered.parent = id;
    }
  }
  return out;
}

// ------------------------------------------------------------------ names

bool MemorySystem::status(const std::string& path, Follow follow, FileStatus* out) {
  *out = FileStatus();
  const Id id = find(path, follow);
  if (id == 0) return false;
  fill(id, out);
  return true;
}

std::optional<std::string> MemorySystem::link_target(const std::string& path) {
  const Id id = find(path, Follow::kNo);
  if (id == 0) return std::nullopt;
  if (inodes_.at(id)->type != FileStatus::Type::kLink) {
    errno = EINVAL;
    return std::nullopt;
  }
  return inodes_.at(id)->target;
}

// A directory's path follows from its id. A file may have several names, so its answer must come
// from the path asked about.
std::optional<std::string> MemorySystem::canonical(const std::string& path) {
  const Id id = find(path, Follow::kYes);
  if (id == 0) return std::nullopt;
  if (inodes_.at(id)->type == FileStatus::Type::kDirectory) return path_of(id);
  // A file: its directory's path, and the name the link chain ends in.
  std::string at = path;
  for (int hops = 0; hops < 40; ++hops) {
    Id dir = 0;
    std::string name;
    if (!parent(at, &dir, &name)) return std::nullopt;
    // find has just resolved this path, so each name along the chain exists and `at` does not
    // throw.
    const Id entry = inodes_.at(dir)->entries.at(name);
    const Inode& inode = *inodes_.at(entry);
    if (inode.type != FileStatus::Type::kLink) return (dir == 1 ? "" : path_of(dir)) + "/" + name;
    // With "/a/l" pointing to "../b/f", the next pass takes "/a/../b/f", whose directory is "/b",
    // and the answer is "/b/f". A doubled separator under the root does no harm, as parts_of drops
    // it.
    at = is_separator(inode.target[0]) ? inode.target : path_of(dir) + "/" + inode.target;
  }
  errno = ELOOP;
  return std::nullopt;
}

// A relative path is placed under the root, which stands in for a current directory. Links, "."
// and ".." are left in the text.
std::string MemorySystem::absolute(const std::string& path) {
  return !path.empty() && is_separator(path[0]) ? path : "/" + path;
}

bool MemorySystem::names(const std::string& dir, std::vector<std::string>* found) {
  found->clear();
  const Id id = find(dir, Follow::kYes);
  if (id == 0) return false;
  const Inode& inode = *inodes_.at(id);
  if (inode.type != FileStatus::Type::kDirectory) {
    errno = ENOTDIR;
    return false;
  }
  // The names come out sorted, in the map's order, without "." and "..".
  for (const auto& [name, child] : inode.entries) found->push_back(name);
  return true;
}

// ----------------------------------------------------------------- making

bool MemorySystem::make_directory(const std::string& path) {
  Id dir = 0;
  std::string name;
  if (!free_name(path, &dir, &name)) return false;
  enter(dir, name, make(FileStatus::Type::kDirectory));
  step("mkdir " + path);
  return true;
}

namespace {

// `pattern` with its last six characters made of `count`.
std::string filled(const std::string& pattern, uint64_t count) {
  // The last character changes fastest: a count of 27 ends the name in "aaaabb", since 27 is 1
  // times 26 plus 1.
  std::string name = pattern;
  for (size_t i = 0; i < 6 && i < name.size(); ++i) {
    name[name.size() - 1 - i] = "abcdefghijklmnopqrstuvwxyz"[count % 26];
    count /= 26;
  }
  return name;
}

}  // namespace

Descriptor MemorySystem::make_temporary_file(std::string& pattern) {
  // Each pass tries the next name; one that is taken is passed over.
  for (;;) {
    // The count moves on even when the name is taken, so the next pass tries another. Copies and
    // crashed systems take the count along and go on from it, past the temporary names already
    // tried.
    std::string name = filled(pattern, temporary_count_++);
    Descriptor fd = create_new(name);
    // Only a taken name is worth another pass; any other failure would repeat for ever. `pattern`
    // changes on success alone.
    if (fd.is_open() || errno != EEXIST) {
      if (fd.is_open()) pattern = name;
      return fd;
    }
  }
}

bool MemorySystem::make_temporary_directory(std::string& pattern) {
  for (;;) {
    std::string name = filled(pattern, temporary_count_++);
    if (make_directory(name)) {
      pattern = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
}

Descriptor MemorySystem::create_new(const std::string& path) {
  Id dir = 0;
  std::string name;
  if (!free_name(path, &dir, &name)) return Descriptor();
  const Id made = make(FileStatus::Type::kFile);
  enter(dir, name, made);
  // The step comes before the descriptor is opened, so on_step sees an empty file that nothing
  // holds open yet.
  step("create " + path);
  return open_id(made, false);
}

// Each file here is created under a name, so the unnamed kind is refused with ENOTSUP, both here
// and when one is to be named.
Descriptor MemorySystem::make_unnamed_file(const std::string&) {
  errno = ENOTSUP;
  return Descriptor();
}

bool MemorySystem::name_unnamed_file(const Descriptor&, const std::string&) {
  errno = ENOTSUP;
  return false;
}

Descriptor MemorySystem::make_spill_file(const std::string& dir, std::string* where) {
  *where = dir.empty() ? "/tmp" : dir;
  // `*where` has been set even though the call fails, so the caller can still say which directory
  // was meant.
  errno = ENOTSUP;
  return Descriptor();
}

// The target is stored as given and not checked; it may be missing, and find resolves it on each
// use.
bool MemorySystem::make_symbolic_link(const std::string& target, const std::string& path) {
  Id dir = 0;
  std::string name;
  if (!free_name(path, &dir, &name)) return false;
  const Id made = make(FileStatus::Type::kLink);
  inodes_.at(made)->target = target;
  enter(dir, name, made);
  step("symlink " + path + " -> " + target);
  return true;
}

bool MemorySystem::hard_link(const std::string& from, const std::string& to) {
  // A link is not followed, so the new name belongs to the link itself.
  const Id id = find(from, Follow::kNo);
  if (id == 0) return false;
  // Directories must keep a single name, because `parent`, path_of and ".." can each give only one
  // answer.
  if (inodes_.at(id)->type == FileStatus::Type::kDirectory) {
    errno = EPERM;
    return false;
  }
  Id dir = 0;
  std::string name;
  if (!free_name(to, &dir, &name)) return false;
  enter(dir, name, id);
  step("link " + from + " " + to);
  return true;
}

// Done as a hard link, which refuses a taken name; `from` keeps its name as well.
bool MemorySystem::name_if_free(const std::string& from, const std::string& to) {
  return hard_link(from, to);
}

// ---------------------------------------------------------------- opening

Descriptor MemorySystem::open_id(Id id, bool append) {
  // Numbers are not used again after a close, so a stale one fails with EBADF and cannot reach
  // another file.
  const int fd = next_fd_++;
  open_[fd] = Open{id, 0, append};
  return Descriptor(*this, fd);
}

Descriptor MemorySystem::open_to_read(const std::string& path, Follow follow) {
  const Id id = find(path, follow);
  if (id == 0) return Descriptor();
  // find returns a link only when told not to follow the last part; it then cannot be opened. A
  // directory can be opened here.
  if (inodes_.at(id)->type == FileStatus::Type::kLink) {
    errno = ELOOP;
    return Descriptor();
  }
  return open_id(id, false);
}

// Nothing in memory makes an open wait, so this is a plain open.
Descriptor MemorySystem::open_without_waiting(const std::string& path, Follow follow) {
  return open_to_read(path, follow);
}

DirectoryHandle MemorySystem::open_directory(const std::string& path, Follow follow) {
  DirectoryHandle dir;
  // The path is set before the lookup, so a handle that failed to open still tells what was asked
  // for.
  dir.path = path;
  const Id id = find(path, follow);
  if (id == 0) return dir;
  const FileStatus::Type type = inodes_.at(id)->type;
  if (type != FileStatus::Type::kDirectory) {
    errno = type == FileStatus::Type::kLink ? ELOOP : ENOTDIR;
    return dir;
  }
  dir.fd = open_id(id, false);
  return dir;
}

// -------------------------------------------------------------- replacing

bool MemorySystem::rename(const std::string& from, const std::string& to, Replace replace) {
  Id from_dir = 0;
  Id to_dir = 0;
  std::string from_name;
  std::string to_name;
  if (!parent(from, &from_dir, &from_name) || !parent(to, &to_dir, &to_name)) return false;
  const auto found = inodes_.at(from_dir)->entries.find(from_name);
  if (found == inodes_.at(from_dir)->entries.end()) {
    errno = ENOENT;
    return false;
  }
  const Id id = found->second;
  const auto there = inodes_.at(to_dir)->entries.find(to_name);
  if (there != inodes_.at(to_dir)->entries.end()) {
    // Both names already lead to one inode, or are the same name, so the call succeeds with
    // nothing changed and no step recorded.
    if (there->second == id) return true;
    if (replace == Replace::kNo) {
      errno = EEXIST;
      return false;
    }
    const Inode& old = *inodes_.at(there->second);
    const bool moving_directory = inodes_.at(id)->type == FileStatus::Type::kDirectory;
    // A directory may replace only an empty directory, and a file or link may not replace a
    // directory at all.
    if (old.type == FileStatus::Type::kDirectory) {
      if (!moving_directory) {
        errno = EISDIR;
        return false;
      }
      if (!old.entries.empty()) {
        errno = ENOTEMPTY;
        return false;
      }
    } else if (moving_directory) {
      errno = ENOTDIR;
      return false;
    }
  }
  // `found` is invalid after this line, which is why the id was copied out. Dropping takes one
  // link away and entering gives it back; entering also takes a link from whatever `to` named
  // before.
  drop_entry(from_dir, from_name);
  enter(to_dir, to_name, id);
  step("rename " + from + " " + to);
  return true;
}

bool MemorySystem::exchange(const std::string& a, const std::string& b) {
  Id a_dir = 0;
  Id b_dir = 0;
  std::string a_name;
  std::string b_name;
  if (!parent(a, &a_dir, &a_name) || !parent(b, &b_dir, &b_name)) return false;
  auto& a_entries = inodes_.at(a_dir)->entries;
  auto& b_entries = inodes_.at(b_dir)->entries;
  if (a_entries.count(a_name) == 0 || b_entries.count(b_name) == 0) {
    errno = ENOENT;
    return false;
  }
  const Id a_id = a_entries.at(a_name);
  const Id b_id = b_entries.at(b_name);
  // Written directly and not through enter: each inode loses one name and gains one, so link
  // counts must stay as they are. Only the parents of directories need mending.
  a_entries[a_name] = b_id;
  b_entries[b_name] = a_id;
  if (inodes_.at(a_id)->type == FileStatus::Type::kDirectory) inodes_.at(a_id)->parent = b_dir;
  if (inodes_.at(b_id)->type == FileStatus::Type::kDirectory) inodes_.at(b_id)->parent = a_dir;
  step("exchange " + a + " " + b);
  return true;
}

bool MemorySystem::remove_file(const std::string& path) {
  Id dir = 0;
  std::string name;
  const Id id = entry(path, &dir, &name);
  if (id == 0) return false;
  if (inodes_.at(id)->type == FileStatus::Type::kDirectory) {
    errno = EISDIR;
    return false;
  }
  // Only this name goes; a link's target, the file's other names and open descriptors are
  // unaffected.
  drop_entry(dir, name);
  step("unlink " + path);
  return true;
}

bool MemorySystem::remove_directory(const std::string& path) {
  Id dir = 0;
  std::string name;
  const Id id = entry(path, &dir, &name);
  if (id == 0) return false;
  const Inode& gone = *inodes_.at(id);
  if (gone.type != FileStatus::Type::kDirectory) {
    errno = ENOTDIR;
    return false;
  }
  if (!gone.entries.empty()) {
    errno = ENOTEMPTY;
    return false;
  }
  drop_entry(dir, name);
  step("rmdir " + path);
  return true;
}

// ---------------------------------------------------------------- syncing

bool MemorySystem::sync(int fd) {
  // Syncing a file saves its bytes but not its name, and syncing a directory saves its names but
  // not the bytes of its files. A new file needs both to survive a crash.
  const auto found = open_.find(fd);
  if (found == open_.end()) {
    errno = EBADF;
    return false;
  }
  Inode& inode = *inodes_.at(found->second.id);
  if (inode.type == FileStatus::Type::kDirectory) {
    inode.durable = inode.entries;
  } else {
    inode.synced = inode.data;
  }
  step("sync " + path_of_file(found->second.id));
  return true;
}

bool MemorySystem::sync_directory(const std::string& dir) {
  const Id id = find(dir, Follow::kYes);
  if (id == 0) return false;
  Inode& inode = *inodes_.at(id);
  if (inode.type != FileStatus::Type::kDirectory) {
    errno = ENOTDIR;
    return false;
  }
  inode.durable = inode.entries;
  // The step shows the path as the caller gave it, while sync by descriptor shows the path found
  // in the tree.
  step("sync " + dir);
  return true;
}

// ------------------------------------------------------------ descriptors

int64_t MemorySystem::read(int fd, char* buffer, size_t count) {
  const auto found = open_.find(fd);
  if (found == open_.end()) {
    errno = EBADF;
    return -1;
  }
  // Only bytes really read move the offset; an error or the end of the file leaves it in place.
  const int64_t got = read_at(fd, found->second.offset, buffer, count);
  if (got > 0) found->second.offset += static_cast<uint64_t>(got);
  return got;
}

int64_t MemorySystem::read_at(int fd, uint64_t offset, char* buffer, size_t count) {
  const auto found = open_.find(fd);
  if (found == open_.end()) {
    errno = EBADF;
    return -1;
  }
  const Inode& inode = *inodes_.at(found->second.id);
  if (inode.type == FileStatus::Type::kDirectory) {
    errno = EISDIR;
    return -1;
  }
  // Reading at or past the end gives 0, and this check also keeps the subtraction below from
  // wrapping. With 10 bytes, an offset of 8 and a count of 5, 2 bytes are read.
  if (offset >= inode.data.size()) return 0;
  const size_t got = std::min(count, inode.data.size() - static_cast<size_t>(offset));
  std::memcpy(buffer, inode.data.data() + offset, got);
  return static_cast<int64_t>(got);
}

int64_t MemorySystem::write(int fd, const char* bytes, size_t count) {
  const auto found = open_.find(fd);
  if (found == open_.end()) {
    errno = EBADF;
    return -1;
  }
  Open& file = found->second;
  Inode& inode = *inodes_.at(file.id);
  if (inode.type != FileStatus::Type::kFile) {
    errno = EISDIR;
    return -1;
  }
  // The end is looked up at each write, so bytes added through another descriptor are not written
  // over.
  if (file.append) file.offset = inode.data.size();
  // With 5 bytes, an offset of 3 and a count of 4, the file grows to 7 and bytes 3 to 6 are
  // replaced. A write is never partial, and `synced` keeps the old bytes until a sync.
  if (inode.data.size() < file.offset + count) inode.data.resize(file.offset + count);
  std::memcpy(inode.data.data() + file.offset, bytes, count);
  file.offset += count;
  step("write " + path_of_file(file.id));
  return static_cast<int64_t>(count);
}

bool MemorySystem::status_of(int fd, FileStatus* out) {
  const auto found = open_.find(fd);
  if (found == open_.end()) {
    errno = EBADF;
    return false;
  }
  fill(found->second.id, out);
  return true;
}

// Leaves the file and any lock on it in place; an unknown number is ignored.
void MemorySystem::close(int fd) { open_.erase(fd); }

// ----------------------------------------------------------------- owners

bool MemorySystem::give(int fd, int64_t user, int64_t group) {
  const auto found = open_.find(fd);
  if (found == open_.end()) {
    errno = EBADF;
    return false;
  }
  Inode& inode = *inodes_.at(found->second.id);
  // A negative user or group means leave that one as it is. Changes of owner and mode record no
  // step.
  if (user >= 0) inode.user = static_cast<uint32_t>(user);
  if (group >= 0) inode.group = static_cast<uint32_t>(group);
  return true;
}

void MemorySystem::set_mode(int fd, uint32_t mode) {
  const auto found = open_.find(fd);
  // Keeps the permission bits with set-user, set-group and sticky, and drops any file type bits.
  // An unknown descriptor is passed over in silence.
  if (found != open_.end()) inodes_.at(found->second.id)->mode = mode & 07777;
}

void MemorySystem::set_mode_at_path(const std::string& path, uint32_t mode) {
  if (const Id id = find(path, Follow::kYes)) inodes_.at(id)->mode = mode & 07777;
}

bool MemorySystem::give_group_at_path(const std::string& path, uint32_t group) {
  const Id id = find(path, Follow::kYes);
  if (id == 0) return false;
  inodes_.at(id)->group = group;
  return true;
}

// ------------------------------------------------ relative to a directory

// The path of the entry `name` of the directory `dir` holds, found from
// the directory itself (its path now, whatever it was opened by); "" with
// errno set when `dir` holds no directory or `name` is not a plain name.
std::string MemorySystem::held_entry(const DirectoryHandle& dir, std::string_view name) {
  const auto found = open_.find(dir.fd.get());
  if (found == open_.end() || inodes_.at(found->second.id)->type != FileStatus::Type::kDirectory) {
    errno = EBADF;
    return "";
  }
  if (name == ".") return path_of(found->second.id);
  // One plain name cannot lead out of the held directory, so separators and ".." are refused. "."
  // is answered above, for callers that mean the directory itself.
  if (name.empty() || name == ".." || name.find_first_of("/\\") != std::string_view::npos) {
    errno = EINVAL;
    return "";
  }
  const std::string base = path_of(found->second.id);
  return (base == "/" ? "" : base) + "/" + std::string(name);
}

bool MemorySystem::status_at(const DirectoryHandle& dir, std::string_view name,
                             FileStatus* out) {
  *out = FileStatus();
  // The calls in this section share one pattern: held_entry gives the path, an empty one stops the
  // call with errno already set, and the path call does the rest.
  const std::string path = held_entry(dir, name);
  return !path.empty() && status(path, Follow::kNo, out);
}

bool MemorySystem::names_at(const DirectoryHandle& dir, std::vector<std::string>* found) {
  const std::string path = held_entry(dir, ".");
  found->clear();
  return !path.empty() && names(path, found);
}

Descriptor MemorySystem::open_at(const DirectoryHandle& dir, std::string_view name,
                                 Access access) {
  const std::string path = held_entry(dir, name);
  if (path.empty()) return Descriptor();
  if (access == Access::kCreateNew) return create_new(path);
  Id id = find(path, Follow::kNo);
  // The directory is known to exist, so a failed lookup here means that the name is free. A file
  // that does exist is opened with its bytes kept.
  if (id == 0 && access == Access::kReadCreate) return create_new(path);
  if (id == 0) return Descriptor();
  if (inodes_.at(id)->type == FileStatus::Type::kLink) {
    errno = ELOOP;
    return Descriptor();
  }
  return open_id(id, access == Access::kAppend);
}

DirectoryHandle MemorySystem::open_directory_at(const DirectoryHandle& dir,
                                                std::string_view name) {
  const std::string path = held_entry(dir, name);
  DirectoryHandle below;
  below.path = entry_path(dir, name);
  if (path.empty()) return below;
  // Only the descriptor is taken over, so the handle keeps the path from entry_path and not the
  // one looked up in the tree.
  below.fd = open_directory(path, Follow::kNo).fd;
  return below;
}

bool MemorySystem::make_directory_at(const DirectoryHandle& dir, std::string_view name) {
  const std::string path = held_entry(dir, name);
  return !path.empty() && make_directory(path);
}

bool MemorySystem::rename_at(const DirectoryHandle& dir, std::string_view from,
                             std::string_view to, Replace replace) {
  const std::string a = held_entry(dir, from);
  const std::string b = held_entry(dir, to);
  return !a.empty() && !b.empty() && rename(a, b, replace);
}

bool MemorySystem::exchange_at(const DirectoryHandle& dir, std::string_view a,
                               std::string_view b) {
  const std::string first = held_entry(dir, a);
  const std::string second = held_entry(dir, b);
  return !first.empty() && !second.empty() && exchange(first, second);
}

bool MemorySystem::link_at(const DirectoryHandle& from_dir, std::string_view from,
                           const DirectoryHandle& to_dir, std::string_view to) {
  const std::string a = held_entry(from_dir, from);
  const std::string b = held_entry(to_dir, to);
  return !a.empty() && !b.empty() && hard_link(a, b);
}

bool MemorySystem::symbolic_link_at(const std::string& target, const DirectoryHandle& dir,
                                    std::string_view name) {
  const std::string path = held_entry(dir, name);
  return !path.empty() && make_symbolic_link(target, path);
}

std::optional<std::string> MemorySystem::link_target_at(const DirectoryHandle& dir,
                                                        std::string_view name) {
  const std::string path = held_entry(dir, name);
  if (path.empty()) return std::nullopt;
  return link_target(path);
}

bool MemorySystem::remove_at(const DirectoryHandle& dir, std::string_view name) {
  const std::string path = held_entry(dir, name);
  return !path.empty() && remove_file(path);
}

bool MemorySystem::remove_directory_at(const DirectoryHandle& dir, std::string_view name) {
  const std::string path = held_entry(dir, name);
  return !path.empty() && remove_directory(path);
}

// The descriptor is a directory's, so sync makes its names durable.
bool MemorySystem::sync_held(const DirectoryHandle& dir) { return sync(dir.fd.get()); }

// ------------------------------------------------------------------ locks

LockTaken MemorySystem::take_lock(Id id, intptr_t* held) {
  // Locks are kept by inode id, so two paths to one file or directory compete for the same lock,
  // and a second take by the same holder is busy too.
  if (locks_.count(id) != 0) return LockTaken::kBusy;
  *held = next_lock_++;
  // The number handed out is new each time, so releasing an old one cannot free a lock taken
  // later.
  locks_[id] = *held;
  return LockTaken::kHeld;
}

LockTaken MemorySystem::lock_directory(const std::string& dir, intptr_t* held) {
  const Id id = find(dir, Follow::kYes);
  if (id == 0) return LockTaken::kCannotOpen;
  if (inodes_.at(id)->type != FileStatus::Type::kDirectory) {
    errno = ENOTDIR;
    return LockTaken::kCannotOpen;
  }
  return take_lock(id, held);
}

LockTaken MemorySystem::lock_path(const std::string& path, intptr_t* held) {
  const Id id = find(path, Follow::kNo);
  if (id == 0) return LockTaken::kCannotOpen;
  // The last part is not followed, so a link is refused and the lock does not land on its target.
  if (inodes_.at(id)->type == FileStatus::Type::kLink) {
    errno = ELOOP;
    return LockTaken::kCannotOpen;
  }
  return take_lock(id, held);
}

LockTaken MemorySystem::lock_at(const DirectoryHandle& dir, std::string_view name,
                                intptr_t* held) {
  const std::string path = held_entry(dir, name);
  if (path.empty()) return LockTaken::kCannotOpen;
  return lock_path(path, held);
}

// Takes the descriptor over, but the lock is tied to the inode and lasts until release_lock,
// whatever becomes of the descriptor.
LockTaken MemorySystem::lock_open_file(Descriptor fd, intptr_t* held) {
  const auto found = open_.find(fd.get());
  if (found == open_.end()) {
    errno = EBADF;
    return LockTaken::kCannotLock;
  }
  return take_lock(found->second.id, held);
}

void MemorySystem::release_lock(intptr_t held) {
  // Locks are stored by inode, so the number is searched for; one that is not held changes
  // nothing.
  for (auto it = locks_.begin(); it != locks_.end(); ++it) {
    if (it->second == held) {
      locks_.erase(it);
      return;
    }
  }
}

// ---------------------------------------------------------------- process

std::unique_ptr<InterruptsHold> MemorySystem::hold_interrupts() {
  return std::make_unique<NoSignals>();
}

std::string MemorySystem::signal_name(int signal_number) {
  return "signal " + std::to_string(signal_number);
}

// Ends the real process that runs this code, not a simulated one.
void MemorySystem::kill_this_process() { std::abort(); }

bool MemorySystem::register_task(const std::string& name, const std::string& definition,
                                 std::string* error) {
  if (!task_scheduler) {
    *error = "no task scheduler";
    return false;
  }
  // Registering a name again replaces its definition.
  tasks[name] = definition;
  step("register task " + name);
  return true;
}

// No value means that the question could not be asked; false means that there is no such task.
std::optional<bool> MemorySystem::task_registered(const std::string& name, std::string* error) {
  if (!task_scheduler) {
    *error = "no task scheduler";
    return std::nullopt;
  }
  return tasks.count(name) != 0;
}

bool MemorySystem::delete_task(const std::string& name, bool* deleted, std::string* error) {
  if (!task_scheduler) {
    *error = "no task scheduler";
    return false;
  }
  *deleted = tasks.erase(name) != 0;
  // Deleting a task that is not there succeeds with `*deleted` false and leaves no step.
  if (*deleted) step("delete task " + name);
  return true;
}

ChildResult MemorySystem::run_child(const std::vector<std::string>& argv) {
  ChildResult result;
  // Nothing is run; the message names the program, or "a program" when `argv` is empty, and the
  // other fields keep their defaults.
  result.output = "cannot start " + (argv.empty() ? std::string("a program") : argv[0]) +
                  ": a test's system in memory starts no programs";
  return result;
}

// The input is ignored, as there is no program to read it.
ChildResult MemorySystem::run_child_fed(const std::vector<std::string>& argv, std::string_view) {
  return run_child(argv);
}

// No program is found where none can be started.
std::string MemorySystem::find_program(const std::string&) { return std::string(); }

}  // namespace talven::tools
