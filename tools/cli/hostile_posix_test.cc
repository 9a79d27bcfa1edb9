// The writers run by root on an installation that another local user owns
// and plants in: links, hard links and FIFOs at the names the tool reads
// and writes, plans that are not the writer's own, a copy taken while a
// write switched, and a directory swapped for a link while root writes.
// Whatever is planted, no run changes, replaces, reads out or gives away
// anything outside ROOT and its cache, and every run ends.  Making the
// users takes root (CI runs as root); elsewhere the tests skip, saying so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fixtures/test_site.h"
#include "fixtures/test_user.h"
#include "io/zip_archive.h"
#include "testing/installation.h"
#include "update/download_cache.h"

namespace talven::tools {
namespace {

namespace fs = std::filesystem;
using talven::testing::read_file;
using talven::testing::RunResult;
using talven::testing::run_book_tool;
using talven::testing::TempDir;
using talven::testing::write_file;

// Every entry below `dir` (itself too), not following links: its kind and
// bytes, owner, group and mode (a planted hard link adds a name, which is
// no change of the file).
std::map<std::string, std::string> owned_snapshot(const std::string& dir) {
  std::map<std::string, std::string> found;
  const auto note = [&](const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return;
    std::string what = std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) + " " +
                       std::to_string(st.st_mode);
    if (S_ISREG(st.st_mode)) what += " " + read_file(path);
    found[path] = what;
  };
  note(dir);
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(dir, ec)) note(entry.path().string());
  return found;
}

// "DEV INO" of what `path` names (not followed).
std::string inode_text(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return "0 0";
  return std::to_string(st.st_dev) + " " + std::to_string(st.st_ino);
}

// The scene: an owner's installation with its books, its cache (a weekly
// file and Canada's list, imported by the owner's update --force, so
// `applied` and `last-update` are there), the cache shared with another
// user's group as the README describes (group-writable, set-group-ID);
// and a directory of root's outside it, with a file of root's, that no run
// may touch.
struct Scene {
  test_user::TestUser owner;
  test_user::TestUser other;
  TempDir dir;
  std::string root = dir.path + "/calls";
  std::string pristine = dir.path + "/pristine";
  std::string outside = dir.path + "/outside";
  std::string precious = outside + "/precious";
  std::string records = dir.path + "/uk.txt";
  std::vector<std::string> env = {"HOME=" + dir.path + "/home"};
  bool ready = false;

  Scene() {
    if (!owner.made() || !other.made()) return;
    chmod(dir.path.c_str(), 0755);
    write_file(precious, "root's own bytes\n");
    chmod(precious.c_str(), 0600);
    write_file(records, "G3AAA,BROWN,,DAVID\nG4XYZ,SMITH,,ANN\n");
    chmod(records.c_str(), 0644);
    if (run_book_tool({"init", root, "--call", "W9OWN", "--no-default"}, "/", env).status != 0) {
      return;
    }
    const std::string cache = root + "/cache";
    const std::string weekly = test_site::uls_zip(dir.path, 'W', 30);
    const std::string canada = test_site::canada_zip(dir.path);
    for (const auto& [name, bytes] : {std::pair{"l_amat.zip", weekly},
                                      std::pair{"amateur_delim.zip", canada}}) {
      write_file(cache + "/" + name, bytes);
      FileStamp stamp{"http://127.0.0.1:1/" + std::string(name), "\"1\"",
                      "Sun, 07 Jan 2024 00:00:00 GMT", 1704585600,
                      static_cast<int64_t>(bytes.size())};
      write_file(cache + "/" + name + ".info", info_text(stamp));
    }
    test_user::give_tree(root, owner.uid(), owner.gid());
    const RunResult imported =
        owner.run_book_tool({"update", root, "--force", "--canada"});
    if (imported.status != 0) {
      ADD_FAILURE() << imported.out << imported.err;
      return;
    }
    // The group's cache.
    chown(cache.c_str(), owner.uid(), other.gid());
    chmod(cache.c_str(), 02775);
    ready = copy_all(root, pristine) && restore();
  }

  // `from` copied to `to` with its owners, groups and modes (cp -a).
  static bool copy_all(const std::string& from, const std::string& to) {
    fs::remove_all(to);
    return talven::testing::run_process("/bin/cp", {"-a", from, to}, "/", "/usr/bin:/bin")
               .status == 0;
  }

  // The installation as it was made, owners and modes included.
  bool restore() { return copy_all(pristine, root); }

  // A run of root's: as the package's timer, a job or an admin runs it.
  RunResult run(const std::vector<std::string>& args) const {
    return run_book_tool(args, "/", env, talven::testing::hang_limit(30));
  }
};

// The scene's cache holds zips, which the imports read with libzip.
#define SKIP_WITHOUT_USERS()                                              \
  if (const std::string why = test_user::why_not(); !why.empty()) {      \
    GTEST_SKIP() << why;                                                  \
  }                                                                       \
  if (!zip_support()) GTEST_SKIP() << zip_support_hint()

// A link, a hard link or a FIFO planted at each name the writers read or
// write, and each command of root's run over it: nothing outside changes
// (no file replaced, read out, given away or made there), every run ends,
// and root's update leaves the group's cache its group and mode.
TEST(HostileLocal, PlantedNamesChangeNothingOutsideRoot) {
  SKIP_WITHOUT_USERS();
  Scene scene;
  ASSERT_TRUE(scene.ready);
  const std::string& root = scene.root;
  enum class Plant { kLink, kHardLink, kFifo };
  const struct {
    const char* name;  // below ROOT
    bool directory;    // a directory's name: a link leads to `outside`
  } names[] = {
      {"DXBOOKS/UK.CBK", false},     {"CALLBK/CALLBKC.DAT", false},
      {"DXBOOKS", true},             {"CALLBK", true},
      {"cache", true},               {"cache/.lock", false},
      {"cache/l_amat.zip", false},   {"cache/l_amat.zip.info", false},
      {"cache/applied", false},      {"cache/last-update", false},
      {"update.conf", false},        {"STATION.DAT", false},
      {"talven.CFG", false},         {".talven-book-plan.4000000", false},
  };
  const std::vector<std::vector<std::string>> commands = {
      {"build", root, "--uk", scene.records},
      {"update", root, "--force", "--canada"},
      {"status", root},
      {"check", root, "--repair"},
      {"init", root, "--repair", "--no-default"},
  };
  const auto before = owned_snapshot(scene.outside);
  for (const auto& name : names) {
    for (const Plant plant : {Plant::kLink, Plant::kHardLink, Plant::kFifo}) {
      if (plant == Plant::kHardLink && name.directory) continue;
      for (const auto& command : commands) {
        SCOPED_TRACE(std::string(name.name) + " " +
                     (plant == Plant::kLink       ? "link"
                      : plant == Plant::kHardLink ? "hard link"
                                                  : "FIFO") +
                     ", " + command[0]);
        ASSERT_TRUE(scene.restore());
        const std::string at = root + "/" + name.name;
        fs::remove_all(at);
        switch (plant) {
          case Plant::kLink:
            fs::create_symlink(name.directory ? scene.outside : scene.precious, at);
            break;
          case Plant::kHardLink:
            // As a group member may where hard links are not protected.
            ASSERT_EQ(link(scene.precious.c_str(), at.c_str()), 0) << at;
            break;
          case Plant::kFifo:
            ASSERT_EQ(mkfifo(at.c_str(), 0666), 0) << at;
            break;
        }
        if (plant != Plant::kHardLink) lchown(at.c_str(), scene.owner.uid(), scene.other.gid());
        const RunResult run = scene.run(command);
        EXPECT_FALSE(run.timed_out) << "hung: " << run.out << run.err;
        EXPECT_EQ(owned_snapshot(scene.outside), before) << run.out << run.err;
        // The group's cache keeps its group and mode, whoever runs.
        struct stat st;
        if (!name.directory && lstat((root + "/cache").c_str(), &st) == 0) {
          EXPECT_EQ(st.st_gid, scene.other.gid());
          EXPECT_EQ(st.st_mode & 07777, 02775u);
        }
      }
    }
  }
}

// Plans no writer of this installation made, planted where a stopped
// write leaves its own: with paths outside ROOT (the ones that once made
// root's status delete a file of root's), with "..", of another user's,
// writable by others, a hard link, a FIFO, a symbolic link.  Every command
// leaves each alone and says so by name; nothing outside changes.  And a
// plan of the owner's own is put back only by the owner's run or root's:
// another user's check --config leaves it, saying whose it is to finish.
TEST(HostileLocal, PlansThatAreNotTheWritersOwnAreLeftAlone) {
  SKIP_WITHOUT_USERS();
  Scene scene;
  ASSERT_TRUE(scene.ready);
  const std::string& root = scene.root;
  const std::string plan = root + "/.talven-book-plan.4000000";
  const std::string outside_plan =
      "talven-book switch plan\nswitch set\nfinal " + scene.outside + "/none\nwaiting " +
      scene.precious + "\nprevious " + scene.outside + "/none2\nfresh " +
      inode_text(scene.precious) + "\nold 0 0\nend\n";
  // (Each names the installation as it stands when it is planted.)
  const auto climbing_plan = [&] {
    return "talven-book switch plan\ninstallation " + inode_text(root) +
           "\nswitch file\ndir ../outside\nfinal precious\nwaiting .precious.tmp-1-abcdef\n"
           "previous .precious.previous\nfresh " + inode_text(scene.precious) +
           "\nold 0 0\nend\n";
  };
  // A plan as a writer of this installation writes one: its UK book new.
  const auto owners_plan = [&] {
    return "talven-book switch plan\ninstallation " + inode_text(root) +
           "\nswitch file\ndir DXBOOKS\nfinal UK.CBK\nwaiting .UK.CBK.tmp-4000000-abcdef\n"
           "previous .UK.CBK.previous\nfresh " + inode_text(root + "/DXBOOKS/UK.CBK") +
           "\nold 0 0\nend\n";
  };
  const struct {
    const char* what;
    std::function<void()> plant;
    const char* said;  // what the runs say of it
  } plans[] = {
      {"paths outside ROOT",
       [&] {
         write_file(plan, outside_plan);
         chown(plan.c_str(), scene.owner.uid(), scene.owner.gid());
       },
       "is left alone: it is not a plan as talven-book writes one"},
      {"a place with ..",
       [&] {
         write_file(plan, climbing_plan());
         chown(plan.c_str(), scene.owner.uid(), scene.owner.gid());
       },
       "which are not a place and names that talven-book writes"},
      {"another user's",
       [&] {
         write_file(plan, owners_plan());
         chown(plan.c_str(), scene.other.uid(), scene.other.gid());
       },
       "not to the installation's owner"},
      {"writable by others",
       [&] {
         write_file(plan, owners_plan());
         chown(plan.c_str(), scene.owner.uid(), scene.owner.gid());
         chmod(plan.c_str(), 0666);
       },
       "others may write in it"},
      {"a hard link",
       [&] {
         write_file(scene.outside + "/plan", owners_plan());
         chown((scene.outside + "/plan").c_str(), scene.owner.uid(), scene.owner.gid());
         link((scene.outside + "/plan").c_str(), plan.c_str());
       },
       "names (a hard link)"},
      {"a FIFO", [&] { mkfifo(plan.c_str(), 0644); }, "it is not a regular file"},
      {"a symbolic link",
       [&] {
         write_file(scene.outside + "/plan", owners_plan());
         symlink((scene.outside + "/plan").c_str(), plan.c_str());
       },
       "it is not a regular file"},
  };
  const std::vector<std::vector<std::string>> commands = {
      {"status", root},
      {"check", root},
      {"check", "--config", root + "/talven.CFG", "--repair"},
      {"build", root, "--uk", scene.records},
  };
  for (const auto& p : plans) {
    for (const auto& command : commands) {
      SCOPED_TRACE(std::string(p.what) + ", " + command[0]);
      ASSERT_TRUE(scene.restore());
      p.plant();
      const auto before = owned_snapshot(scene.outside);
      const std::string uk = read_file(root + "/DXBOOKS/UK.CBK");
      const RunResult run = scene.run(command);
      EXPECT_FALSE(run.timed_out);
      EXPECT_NE((run.out + run.err).find(p.said), std::string::npos) << run.out << run.err;
      EXPECT_NE((run.out + run.err).find(plan), std::string::npos) << run.out << run.err;
      EXPECT_EQ(owned_snapshot(scene.outside), before);
      EXPECT_TRUE(fs::exists(fs::symlink_status(plan)));  // left alone
      if (command[0] != "build") {
        EXPECT_EQ(read_file(root + "/DXBOOKS/UK.CBK"), uk);
      }
    }
  }

  // The owner's own plan, found by another user's check through the
  // configuration: left for the owner's run or root's, named so.
  ASSERT_TRUE(scene.restore());
  write_file(plan, owners_plan());
  chown(plan.c_str(), scene.owner.uid(), scene.owner.gid());
  const RunResult by_other =
      scene.other.run_book_tool({"check", "--config", root + "/talven.CFG", "--repair"});
  EXPECT_NE(by_other.err.find("it is put back only by a run of the installation's owner (user " +
                              std::to_string(scene.owner.uid()) + ") or root"),
            std::string::npos)
      << by_other.err;
  EXPECT_TRUE(fs::exists(plan));
  EXPECT_TRUE(fs::exists(root + "/DXBOOKS/UK.CBK"));
  // Root's run puts it back: its UK book was new, so it goes.
  const RunResult by_root = scene.run({"check", root, "--repair"});
  EXPECT_NE(by_root.err.find("was rolled back: " + root + "/DXBOOKS/UK.CBK is as before it"),
            std::string::npos)
      << by_root.err;
  EXPECT_FALSE(fs::exists(plan));
  EXPECT_FALSE(fs::exists(root + "/DXBOOKS/UK.CBK"));
}

// What the cache's records name is data: a file "below ROOT" that climbs
// out of it is no file of the book's, so root's status never looks at it
// (it once printed the size of whatever such a name led to).
TEST(HostileLocal, RecordsThatNamePlacesOutsideAreNone) {
  SKIP_WITHOUT_USERS();
  Scene scene;
  ASSERT_TRUE(scene.ready);
  const std::string applied = scene.root + "/cache/applied";
  std::string text = read_file(applied);
  const std::string book = "\tCALLBK/CALLBKC.DAT\t";
  const size_t at = text.find(book);
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, book.size(), "\t../../../../../../../.." + scene.precious + "\t");
  write_file(applied, text);
  const RunResult run = scene.run({"status", scene.root});
  EXPECT_EQ(run.out.find("holds 17 bytes"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("precious"), std::string::npos) << run.out;
}

// A copy of an installation (cp -a) taken while a build was stopped among
// its switches carries that build's plan.  The plan names its own
// installation, so a writer on the copy leaves it alone, saying whose it
// is, and the original, finished since, keeps its new books.
TEST(HostileLocal, ACopysPlanIsNeverAppliedToTheOriginal) {
  SKIP_WITHOUT_USERS();
  Scene scene;
  ASSERT_TRUE(scene.ready);
  const std::string& root = scene.root;
  const std::string copy = scene.dir.path + "/copy";
  write_file(scene.dir.path + "/us.txt", "K3ABC,NEW,,A\nK3ABD,NEW,,B\n");
  const std::vector<std::string> build = {"build", root, "--uk", scene.records, "--us",
                                          scene.dir.path + "/us.txt", "--allow-shrink"};
  // Killed at each step in turn until one leaves its plan among the
  // switches (the US book switched in, the UK book not yet).
  bool stopped = false;
  for (int step = 1; step < 60 && !stopped; ++step) {
    ASSERT_TRUE(scene.restore());
    const RunResult killed = run_book_tool(build, "/", {"TALVEN_BOOK_KILL_AT=" +
                                                        std::to_string(step)});
    if (killed.status == 0) break;
    bool plan = false;
    for (const auto& entry : fs::directory_iterator(root)) {
      plan = plan || entry.path().filename().string().starts_with(".talven-book-plan.");
    }
    stopped = plan && read_file(root + "/CALLBK/CALLBKC.DAT").find("NEW") != std::string::npos;
  }
  ASSERT_TRUE(stopped);
  ASSERT_TRUE(Scene::copy_all(root, copy));
  // The original is finished: put back, then built again whole.
  ASSERT_EQ(scene.run({"check", root, "--repair"}).status, 0);
  ASSERT_EQ(scene.run(build).status, 0);
  const auto original = talven::testing::snapshot_files(root);
  // A writer on the copy: the plan is the original's, and left alone.
  const RunResult on_copy = scene.run({"build", copy, "--uk", scene.records});
  EXPECT_NE(on_copy.err.find("is the plan of a write in another installation"),
            std::string::npos)
      << on_copy.err;
  EXPECT_EQ(talven::testing::snapshot_files(root), original);
  EXPECT_NE(read_file(root + "/CALLBK/CALLBKC.DAT").find("NEW"), std::string::npos);
}

// A process of the owner's that exchanges ROOT/DXBOOKS (or ROOT/cache) and
// a link to a directory of root's, again and again (renameat2 with
// RENAME_EXCHANGE), until it is stopped.
class Swapper {
 public:
  Swapper(const test_user::TestUser& owner, const std::string& a, const std::string& b) {
    child_ = fork();
    if (child_ != 0) return;
    if (setgid(owner.gid()) != 0 || setuid(owner.uid()) != 0) _exit(1);
    for (;;) renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
  }
  ~Swapper() {
    if (child_ <= 0) return;
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }

 private:
  pid_t child_ = -1;
};

// Root's build and update run while the owner swaps a directory of the
// installation for a link to a directory of root's: each directory is
// held once reached, one name at a time, never through a link, so no
// book, temporary or record is ever made there.  A loop against a racing
// process: a long test.
TEST(LongHostileLocal, ASwappedDirectoryIsNeverFollowed) {
  SKIP_WITHOUT_USERS();
  Scene scene;
  ASSERT_TRUE(scene.ready);
  const std::string& root = scene.root;
  const auto before = owned_snapshot(scene.outside);
  const struct {
    const char* swapped;
    std::vector<std::string> command;
  } runs[] = {
      {"DXBOOKS", {"build", root, "--uk", scene.records, "--italy", scene.records}},
      {"DXBOOKS", {"update", root, "--force", "--canada"}},
      {"cache", {"update", root, "--force", "--canada"}},
      {"CALLBK", {"update", root, "--force"}},
  };
  int ended_well = 0;
  for (const auto& r : runs) {
    SCOPED_TRACE(std::string(r.swapped) + " " + r.command[0]);
    ASSERT_TRUE(scene.restore());
    const std::string link = root + "/.swap";
    fs::create_symlink(scene.outside, link);
    lchown(link.c_str(), scene.owner.uid(), scene.owner.gid());
    Swapper swapper(scene.owner, root + "/" + r.swapped, link);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 200 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20);
         ++i) {
      const RunResult run = scene.run(r.command);
      ASSERT_FALSE(run.timed_out);
      ended_well += run.status == 0;
      EXPECT_EQ(owned_snapshot(scene.outside), before) << run.out << run.err;
    }
  }
  // ROOT itself, in a directory of the owner's (a home), swapped for the
  // owner's link to root's directory: root follows no other user's link
  // on the way to ROOT, and holds ROOT once it is reached.
  const std::string home = scene.dir.path + "/home";
  fs::create_directories(home);
  chown(home.c_str(), scene.owner.uid(), scene.owner.gid());
  ASSERT_TRUE(Scene::copy_all(scene.pristine, home + "/calls"));
  const std::string link = home + "/.swap";
  fs::create_symlink(scene.outside, link);
  lchown(link.c_str(), scene.owner.uid(), scene.owner.gid());
  {
    Swapper swapper(scene.owner, home + "/calls", link);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 200 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20);
         ++i) {
      const RunResult run = scene.run(i % 2 == 0 ? std::vector<std::string>{"build", home + "/calls",
                                                                         "--uk", scene.records}
                                                 : std::vector<std::string>{"update", home + "/calls",
                                                                         "--force"});
      ASSERT_FALSE(run.timed_out);
      ended_well += run.status == 0;
      EXPECT_EQ(owned_snapshot(scene.outside), before) << run.out << run.err;
    }
  }
  std::printf("runs that ended well while the owner swapped: %d\n", ended_well);
}

}  // namespace
}  // namespace talven::tools
