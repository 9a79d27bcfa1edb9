// The update's runs by root on an installation of another user's, which
// POSIX systems alone have: what root makes stays the owner's, and a link
// that another user planted in the cache is never followed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/test_site.h"
#include "fixtures/test_user.h"
#include "testing/installation.h"
#include "update/http_client.h"

namespace talven::tools {
namespace {

using talven::testing::RunResult;
using talven::testing::run_book_tool;

constexpr int64_t kSunday = 1704585600;  // 2024-01-07 00:00:00 UTC
constexpr int64_t kDay = 86400;

// Every entry below `dir`, not following links, whose owner is not `uid`.
std::vector<std::string> not_owned_by(const std::string& dir, uid_t uid) {
  std::vector<std::string> others;
  struct stat st;
  if (lstat(dir.c_str(), &st) == 0 && st.st_uid != uid) others.push_back(dir);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (lstat(entry.path().c_str(), &st) == 0 && st.st_uid != uid) {
      others.push_back(entry.path().string());
    }
  }
  return others;
}

// An installation of one user's, updated by root (as the shipped timer
// may run it): everything root makes or replaces is the owner's, and the
// owner's own update runs after it.  Links another user planted in the
// group-writable cache are refused by name, and nothing outside the
// installation changes: not through `applied`, an info file, a dangling
// .lock, nor a part whose info asks the server for the rest.
TEST(UpdateCommand, RootsRunsStayTheOwnersAndNoLinkInTheCacheIsFollowed) {
  if (test_site::python()[0] == '\0') GTEST_SKIP() << "no python3 for the test site";
  if (!http_support()) GTEST_SKIP() << http_support_hint();
  if (!test_user::why_not().empty()) GTEST_SKIP() << test_user::why_not();
  test_user::TestUser owner, other;
  ASSERT_TRUE(owner.made() && other.made());
  struct Case {
    const char* name;
    const char* link;      // in the cache
    const char* target;    // below the directory outside the installation
    bool crafted_part;     // a .part.info that asks for the rest of the new file
  };
  const Case cases[] = {
      {"applied", "applied", "precious", false},
      {"an info file", "l_amat.zip.info", "precious", false},
      {"a dangling lock", ".lock", "made-by-the-lock", false},
      {"a part to resume", ".l_amat.zip.part", "precious", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    chmod(dir.path.c_str(), 0755);
    test_site::TestSite site(dir.path);
    ASSERT_TRUE(site.running());
    site.put("complete/l_amat.zip", test_site::uls_zip(dir.path, 'W', 30), kSunday);
    const std::string root = dir.path + "/calls";
    ASSERT_EQ(run_book_tool({"init", root, "--call", "W9OWN"}).status, 0);
    test_user::give_tree(root, owner.uid(), owner.gid());
    const std::vector<std::string> update = {"update", root, "--source", site.base(),
                                             "--timeout", "5"};
    const RunResult by_root = run_book_tool(update);
    ASSERT_EQ(by_root.status, 0) << by_root.err;
    EXPECT_EQ(not_owned_by(root, owner.uid()), std::vector<std::string>{});
    const RunResult by_owner = owner.run_book_tool(update);
    EXPECT_EQ(by_owner.status, 0) << by_owner.err;
    EXPECT_NE(by_owner.out.find("US callbook: nothing new"), std::string::npos) << by_owner.out;

    // The cache is the group's to write in, and another user plants a link.
    const std::string cache = root + "/cache";
    const std::string outside = dir.path + "/outside";
    testing::write_file(outside + "/precious", "the other user's target\n");
    chmod(cache.c_str(), 0775);
    std::filesystem::remove(cache + "/" + c.link);
    std::filesystem::create_symlink(outside + "/" + c.target, cache + "/" + c.link);
    lchown((cache + "/" + c.link).c_str(), other.uid(), other.gid());
    // A new weekly file on the server, so the update downloads and imports.
    site.put("complete/l_amat.zip", test_site::uls_zip(dir.path, 'X', 30), kSunday + 7 * kDay);
    if (c.crafted_part) {
      struct stat st;
      ASSERT_EQ(stat((site.root() + "/complete/l_amat.zip").c_str(), &st), 0);
      char etag[64];
      std::snprintf(etag, sizeof etag, "\"%llx-%llx\"", static_cast<unsigned long long>(st.st_size),
                    static_cast<unsigned long long>(st.st_mtim.tv_sec) * 1000000000ull +
                        static_cast<unsigned long long>(st.st_mtim.tv_nsec));
      testing::write_file(cache + "/.l_amat.zip.part.info",
                          "url " + site.base() + "complete/l_amat.zip\netag " + etag +
                              "\nlast-modified Sun, 14 Jan 2024 00:00:00 GMT\nmodified " +
                              std::to_string(kSunday + 7 * kDay) + "\nsize " +
                              std::to_string(st.st_size) + "\n");
    }
    const auto outside_before = testing::snapshot_files(outside);
    const RunResult run = run_book_tool(update);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(cache + "/" + c.link + " is a symbolic link (to " + outside + "/" +
                           c.target + "), which talven-book never makes"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(testing::snapshot_files(outside), outside_before);
    EXPECT_TRUE(std::filesystem::is_symlink(cache + "/" + c.link));
    EXPECT_EQ(run.err.find("was removed"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace talven::tools
