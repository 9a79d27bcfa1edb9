/*
 * Compares the programs a shell would start by name with the running talven-book and the talven
 * near it, then words the difference as lines to print. programs_on_path works out the paths and
 * has look_up ask the system about both; path_lines joins that result with the commands from
 * path_advice. path_lines needs at least one program that is missing or differs, since its first
 * line would otherwise begin at the colon.
 */
#include "setup/programs_on_path.h"

#include "system/paths.h"

namespace talven::tools {

namespace {

ProgramOnPath look_up(System& system, const std::string& name, const std::string& path) {
  ProgramOnPath program;
  program.name = name;
  program.path = path;
  if (path.empty()) return program;
  program.found = system.find_program(name);
  // An empty `found` never reaches same_file, so `same` stays false for a program PATH does not
  // give.
  program.same = !program.found.empty() && system.same_file(program.found, path);
  return program;
}

}  // namespace

ProgramsOnPath programs_on_path(System& system, const std::string& tool_path) {
  ProgramsOnPath found;
  const std::string tool_dir = parent_path(tool_path);
  const std::string tool_name = file_name(tool_path);
  // The program as the system names it: with the tool's extension (.exe).
  const size_t dot = tool_name.rfind('.');
  const std::string extension = dot == std::string::npos ? "" : tool_name.substr(dot);
  const std::string program_file = "talven" + extension;
  std::string program;
  for (const std::string& dir : {tool_dir, parent_path(tool_dir)}) {
    if (dir.empty()) continue;
    const std::string candidate = joined(dir, program_file);
    if (system.is_file(candidate)) {
      program = candidate;
      break;
    }
  }
  found.tool = look_up(system, "talven-book", tool_path);
  found.program = look_up(system, "talven", program);
  found.dirs = {tool_dir};
  // With /b/tools/talven-book and /b/talven, dirs becomes /b/tools, /b; with both in one directory
  // it stays a single entry.
  if (!program.empty() && parent_path(program) != tool_dir) found.dirs.push_back(parent_path(program));
  return found;
}

std::vector<std::string> path_lines(const ProgramsOnPath& found, const std::string& shell) {
  // What the shell finds: the programs it does not find, then those it
  // finds elsewhere.
  std::vector<std::string> missing;
  std::string what;
  for (const ProgramOnPath* program : {&found.tool, &found.program}) {
    if (program->path.empty() || program->same) continue;
    if (program->found.empty()) {
      missing.push_back(program->name);
    } else {
      what += (what.empty() ? "" : ", and ") + program->name + " along PATH is " +
              program->found + ", not " + program->path;
    }
  }
  if (!missing.empty()) {
    // `missing` holds one or two names here, as the loop looks at two programs, so missing[1]
    // exists whenever the size is not 1.
    what = (missing.size() == 1 ? missing[0] + " is" : missing[0] + " and " + missing[1] + " are") +
           " not on PATH yet" + (what.empty() ? "" : ", and " + what);
  }
  std::string dirs;
  std::string paths;
  for (const std::string& dir : found.dirs) dirs += (dirs.empty() ? "" : " and ") + dir;
  for (const ProgramOnPath* program : {&found.tool, &found.program}) {
    if (!program->path.empty()) paths += (paths.empty() ? "" : ", ") + program->path;
  }
  const PathAdvice advice = path_advice(found.dirs, shell);
  std::vector<std::string> lines;
  lines.push_back(what + ": this puts " + dirs + " first on PATH in this shell, so that a shell " +
                  "runs them by their names as the steps below do:");
  for (const std::string& command : advice.now) lines.push_back("  " + command);
  lines.push_back(advice.keep + "; until then, name them by their paths (" + paths + ")");
  return lines;
}

}  // namespace talven::tools
