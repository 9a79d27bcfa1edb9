#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "format/book_limits.h"

namespace talven::fuzz {

namespace fs = std::filesystem;

const char* const kFuzzMessages =
    "M1\nM2\nM3\nM4\nM5\nM6\nM7\nM8\nM9\nM10\nM11\nM12\n"
    "L13\nL14\nL15\nL16\nL17\nL18\n"
    "#\nB2\n#\nB3\n#\nB4\n#\nB5\n#\nB6\n#\nB7\n#\nB8\n#\nB9\n"
    "#\nHEAD $O $c $V $I $U $$ $W$x$\n";

const std::string& work_dir() {
  static const std::string dir = [] {
    std::string pattern =
        (fs::temp_directory_path() / "talven-fuzz-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp");
    std::string made = std::string(buf.data()) + "/";
    // The directory goes when the fuzzing process ends normally.
    static struct Remover {
      std::string path;
      ~Remover() {
        std::error_code ec;
        fs::remove_all(path, ec);
      }
    } remover{made};
    return made;
  }();
  return dir;
}

void set_up() {
  static bool done = false;
  if (done) return;
  done = true;
  std::fflush(stdout);
  int null_fd = open("/dev/null", O_WRONLY);
  if (null_fd >= 0) {
    dup2(null_fd, 1);
    close(null_fd);
  }
  // A configuration that is not beside the program is looked for along
  // PATH and then in the user's default directory; the fuzzers keep that
  // search to the current directory.
  setenv("PATH", "", 1);
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  work_dir();
}

void clear_work_dir() {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(work_dir(), ec)) {
    fs::remove_all(entry.path(), ec);
  }
}

void put_file(const std::string& relative, std::string_view contents) {
  fs::path p(work_dir() + relative);
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

std::vector<std::string_view> split_input(const uint8_t* data, size_t size,
                                          std::string_view separator) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> pieces;
  for (;;) {
    size_t at = all.find(separator);
    if (at == std::string_view::npos) break;
    pieces.push_back(all.substr(0, at));
    all.remove_prefix(at + separator.size());
  }
  pieces.push_back(all);
  return pieces;
}

std::vector<std::string_view> start_input(const uint8_t* data, size_t size) {
  set_up();
  clear_work_dir();
  return split_input(data, size, "\n@@\n");
}

void run_in_work_dir(const std::function<void()>& body) {
  // The body runs in the work directory, so relative paths in the files name
  // files there; the fuzzer's own current directory (where its corpus paths
  // may be relative to) comes back afterwards.
  int saved = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (chdir(work_dir().c_str()) != 0) std::abort();
  body();
  std::fflush(stdout);
  if (saved >= 0) {
    if (fchdir(saved) != 0) std::abort();
    close(saved);
  }
}

void expect(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

void expect_book_line(std::string_view line, bool reference) {
  expect(line.size() < static_cast<size_t>(kMaxLineWithFeed), "a line fits the book");
  expect(line.find('\n') == std::string_view::npos, "a line is one line");
  size_t commas = 0;
  for (char c : line) commas += c == ',' ? 1 : 0;
  expect(commas == 14 || (reference && commas == 1),
         reference ? "a record has 15 fields, a reference 2" : "a record has 15 fields");
}

bool whole_utf8(std::string_view text) {
  const auto at = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = at(i);
    size_t length = 1;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (i + length > text.size() || at(i + 1) < low || at(i + 1) > high) return false;
    for (size_t k = 2; k < length; ++k) {
      if ((at(i + k) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace talven::fuzz
