// What the tests of PendingFiles share (pending_files_test.cc and the
// tests of one system, pending_files_posix_test.cc): a write of a set and a
// single file, and what a reader or a cleanup would find afterwards.
#ifndef TALVEN_TOOLS_COMMIT_PENDING_FILES_TEST_H_
#define TALVEN_TOOLS_COMMIT_PENDING_FILES_TEST_H_

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "commit/pending_files.h"
#include "system/real_system.h"

namespace talven::tools::pending_files_test {

namespace fs = std::filesystem;

// The bytes of the file at `path` ("" when it cannot be read).
inline std::string contents_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A write as a build makes it: the set SET (files A and B) and the single
// file DX/ONE, each holding the version's name.
inline bool write_version(const std::string& root, const std::string& version,
                   FaultPlan faults = {}, std::vector<std::string>* errors = nullptr) {
  RealSystem system;
  PendingFiles pending(system, faults);
  pending.plan_in(root);
  std::string error;
  std::vector<std::string> failures;
  PendingFile* a = pending.open_in_set(root + "/SET", "A", &error);
  PendingFile* b = a ? pending.open_in_set(root + "/SET", "B", &error) : nullptr;
  PendingFile* one = b ? pending.open(root + "/DX/ONE", &error, Links::kFollowOwners) : nullptr;
  bool ok = one != nullptr;
  if (ok) {
    PendingFiles::write(*a, "A-" + version);
    PendingFiles::write(*b, "B-" + version);
    PendingFiles::write(*one, "ONE-" + version);
    ok = pending.commit(failures);
  } else {
    // Before the commit nothing was switched: the caller says so.
    failures.push_back(error);
    failures.push_back("nothing was switched in: the installation is as it was");
  }
  if (errors != nullptr) *errors = failures;
  return ok;
}

// The files a reader can see (no hidden names), by path.
inline std::map<std::string, std::string> visible(const std::string& root) {
  std::map<std::string, std::string> files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::end(it); ++it) {
    if (it->path().filename().string()[0] == '.') {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file()) files[it->path().string()] = contents_of(it->path().string());
  }
  return files;
}

// Names of temporaries of a write anywhere below `root`.
inline std::vector<std::string> temporaries(const std::string& root) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().filename().string().find(".tmp-") != std::string::npos) {
      found.push_back(entry.path().string());
    }
  }
  return found;
}

}  // namespace talven::tools::pending_files_test

#endif  // TALVEN_TOOLS_COMMIT_PENDING_FILES_TEST_H_
