// The lines that put a directory on PATH, in the POSIX shells' forms.
#include "setup/programs_on_path.h"
#include "setup/shell_word.h"
#include "system/paths.h"

namespace talven::tools {

PathAdvice path_advice(const std::vector<std::string>& dirs, const std::string& shell) {
  const std::string name = file_name(shell);
  // The directories in double quotes with $PATH where they need no
  // quoting, else each as one word beside them.
  std::string joined_dirs;
  std::string words;
  for (const std::string& dir : dirs) {
    joined_dirs += (joined_dirs.empty() ? "" : ":") + dir;
    words += (words.empty() ? "" : " ") + shell_word(dir, Quoting::kPosixShell);
  }
  const std::string word = shell_word(joined_dirs, Quoting::kPosixShell);
  const std::string value =
      word == joined_dirs ? "\"" + joined_dirs + ":$PATH\"" : word + ":\"$PATH\"";
  PathAdvice advice;
  if (name == "fish") {
    // fish keeps the directories itself, in a universal variable.
    advice.now = {"fish_add_path " + words};
    advice.keep = "fish keeps it for every new shell by itself";
    return advice;
  }
  if (name == "csh" || name == "tcsh") {
    advice.now = {"setenv PATH " + value, "rehash"};
    advice.keep = "the setenv line at the end of ~/." + name + "rc keeps it for every new shell";
    return advice;
  }
  const std::string file = name == "bash" ? "~/.bashrc" : name == "zsh" ? "~/.zshrc" : "~/.profile";
  advice.now = {"export PATH=" + value};
  advice.keep = "the same line at the end of " + file + " keeps it for every new shell";
  return advice;
}

}  // namespace talven::tools
