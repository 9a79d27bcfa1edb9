// Test support for the update tests: a download site on 127.0.0.1 (the
// server test_server.py, started and stopped here) and the synthetic
// licence zips it serves.  Nothing here reaches beyond this machine.
//
// Header only, so that it is compiled into the tests and never into the
// tool.
#ifndef TALVEN_TOOLS_UPDATE_TEST_SITE_H_
#define TALVEN_TOOLS_UPDATE_TEST_SITE_H_

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "testing/installation.h"

extern char** environ;

namespace talven::tools::test_site {

// The python3 the build found; empty when there is none.
inline const char* python() { return TALVEN_PYTHON3; }

// A download site serving the files below `dir`/site for at most
// `lifetime` seconds.
class TestSite {
 public:
  explicit TestSite(const std::string& dir, int lifetime = 120)
      : root_(dir + "/site"), log_(dir + "/site.log"), faults_(dir + "/site.faults") {
    testing::write_file(root_ + "/.keep", "");
    testing::write_file(log_, "");
    const std::string port_file = dir + "/site.port";
    const std::string script = TALVEN_SOURCE_DIR "/tools/update/test_server.py";
    const std::string life = std::to_string(lifetime);
    std::vector<std::string> args = {python(), script,        "--root",   root_,
                                     "--log",  log_,          "--faults", faults_,
                                     "--port-file", port_file, "--lifetime", life};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, python(), nullptr, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
      return;
    }
    // Waits for the port, at most ten seconds: each pass sleeps 20 ms.
    for (int pass = 0; pass < 500 && port_.empty(); ++pass) {
      port_ = testing::read_file(port_file);
      if (port_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~TestSite() { stop(); }
  TestSite(const TestSite&) = delete;
  TestSite& operator=(const TestSite&) = delete;

  bool running() const { return pid_ > 0 && !port_.empty(); }
  std::string base() const { return "http://127.0.0.1:" + port_ + "/"; }
  const std::string& root() const { return root_; }

  // Ends the server: from now on nothing listens at base().
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  // Serves `bytes` at `path`, last modified at `modified` (seconds since
  // 1970).
  void put(const std::string& path, const std::string& bytes, int64_t modified) const {
    const std::string file = root_ + "/" + path;
    testing::write_file(file, bytes);
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(modified);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    utimensat(AT_FDCWD, file.c_str(), times, 0);
  }
  void remove(const std::string& path) const { std::remove((root_ + "/" + path).c_str()); }
  std::string served(const std::string& path) const {
    return testing::read_file(root_ + "/" + path);
  }

  // Makes the server misbehave for `path` (or "*" for all): "corrupt",
  // "cut", "stall" or "whole" (test_server.py says how); an empty fault
  // clears them all.
  void fault(const std::string& path, const std::string& fault) const {
    testing::write_file(faults_, fault.empty() ? "" : path + " " + fault + "\n");
  }

  // The requests since the last call, "METHOD /PATH STATUS RANGE" each.
  std::vector<std::string> requests() {
    const std::string log = testing::read_file(log_);
    std::vector<std::string> lines;
    size_t at = seen_;
    // Each pass takes one whole line; `at` grows past its line feed.
    while (at < log.size()) {
      const size_t end = log.find('\n', at);
      if (end == std::string::npos) break;
      lines.push_back(log.substr(at, end - at));
      at = end + 1;
    }
    seen_ = at;
    return lines;
  }

 private:
  std::string root_;
  std::string log_;
  std::string faults_;
  std::string port_;
  pid_t pid_ = -1;
  size_t seen_ = 0;
};

// A zip in the published layout (HD.dat, EN.dat, AM.dat, pipe-separated,
// CR LF) of `licences` synthetic active licences whose calls and streets
// carry `tag`, made with the zip command in `scratch`.
inline std::string uls_zip(const std::string& scratch, char tag, int licences) {
  const std::string dir = scratch + "/zip-" + tag;
  std::string hd, en, am;
  for (int i = 0; i < licences; ++i) {
    const std::string id = std::to_string(1000 + i);
    std::string call = "K";
    call += static_cast<char>('0' + i % 10);
    call += tag;
    call += static_cast<char>('A' + i / 10 % 26);
    call += static_cast<char>('A' + i / 260 % 26);
    hd += "HD|" + id + "|" + id + "||" + call + "|A|HA|01/15/2020|01/15/2030||\r\n";
    am += "AM|" + id + "|" + id + "||" + call + "|E|D|1||||||||||\r\n";
    en += "EN|" + id + "|" + id + "||" + call + "|L|L" + id + "|DOE, JANE|JANE||DOE|||||" +
          id + " " + tag + " STREET|SPRINGFIELD|VA|22150||||" + id + "|I||||||\r\n";
  }
  testing::write_file(dir + "/HD.dat", hd);
  testing::write_file(dir + "/AM.dat", am);
  testing::write_file(dir + "/EN.dat", en);
  testing::make_zip(dir, dir + ".zip", {"HD.dat", "AM.dat", "EN.dat"});
  return testing::read_file(dir + ".zip");
}

// A zip of Canada's list in its published layout (amateur_delim.txt, UTF-8,
// ';'-separated, CR LF, a header line) of a few synthetic rows, made with
// the zip command in `scratch`.
inline std::string canada_zip(const std::string& scratch) {
  const std::string dir = scratch + "/zip-canada";
  testing::write_file(
      dir + "/amateur_delim.txt",
      "callsign;first_name;surname;address_line;city;prov_cd;postal_code;qual_a;qual_b;"
      "qual_c;qual_d;qual_e;club_name;club_name_2;club_address;club_city;club_prov_cd;"
      "club_postal_code\r\n"
      "VE2XYZ;Aim\xc3\xa9" "e;Lefran\xc3\xa7ois;12 rue des \xc3\x89rables;Qu\xc3\xa9"
      "bec;QC;G1A 1A1;A;;;D;;;;;;;\r\n"
      "VA3QQQ;Sam;Rivers;;;ON;;;;;;E;;;;;;\r\n");
  testing::make_zip(dir, dir + ".zip", {"amateur_delim.txt"});
  return testing::read_file(dir + ".zip");
}

}  // namespace talven::tools::test_site

#endif  // TALVEN_TOOLS_UPDATE_TEST_SITE_H_
