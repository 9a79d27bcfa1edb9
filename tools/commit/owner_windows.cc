#include "commit/owner.h"

#include <filesystem>

namespace talven::tools {

// Windows: a file takes the access list of its directory, so there is no
// owner to hand anything over to, and no user runs as root; the owner is
// always the running user, and nothing is given away.  A link (a symbolic
// link, which only a privileged user makes) is refused where a write
// refuses links, and followed where a write follows the owner's: with no
// owner to compare, the access list of what it leads to decides whether
// the write may go there.

namespace {

namespace fs = std::filesystem;

}  // namespace

Owner running_user() { return Owner{}; }

bool runs_as_root() { return false; }

Owner installation_owner(const std::string&) { return running_user(); }

bool give_to_owner(int, const Owner&, int64_t) { return true; }

void give_directory_to_owner(const std::string&, const Owner&) {}

std::string refused_link(const std::string& path) {
  std::error_code ec;
  const fs::path target = fs::read_symlink(path, ec);
  return path + " is a symbolic link" + (ec ? "" : " (to " + target.string() + ")") +
         ", which talven-book never makes; it does not write through it: remove it, "
         "then run again";
}

std::optional<std::string> write_target(const std::string& path, Links links, const Owner&,
                                        std::string* error) {
  std::error_code ec;
  if (!fs::is_symlink(path, ec)) return path;
  if (links == Links::kRefuse) {
    *error = refused_link(path);
    return std::nullopt;
  }
  const fs::path target = fs::weakly_canonical(path, ec);
  if (ec) {
    *error = path + ": cannot read the symbolic link: " + ec.message();
    return std::nullopt;
  }
  return target.string();
}

}  // namespace talven::tools
