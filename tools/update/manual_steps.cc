#include "update/manual_steps.h"

namespace talven::tools {

std::string manual_steps(const ManualDownloads& d) {
  const ManualCommands words = manual_commands();
  const std::string cache = d.root + words.separator + "cache";
  std::string enter = words.enter_cache;
  for (size_t at; (at = enter.find("%c")) != std::string::npos;) enter.replace(at, 2, cache);
  std::string steps =
      "To do the same by hand, download the weekly file and the seven daily\n"
      "files into " + cache + ", keeping the server's dates " + words.keep_dates + ":\n"
      "\n"
      "  " + enter + "\n"
      "  " + words.fetch + d.weekly_url + "\n";
  for (const std::string& url : d.daily_urls) steps += "  " + words.fetch + url + "\n";
  steps +=
      "\n"
      "then import the weekly file and, oldest first, the daily files that are\n"
      "newer than it (the others are of the week before):\n"
      "\n"
      "  " + words.import_daily + " " + d.root + d.import_options + "\n";
  if (!d.canada_url.empty()) {
    steps +=
        "\n"
        "and Canada's list:\n"
        "\n"
        "  " + words.fetch + d.canada_url + "\n"
        "  talven-book import-ised " + d.canada_name + " " + d.root + d.import_options + "\n";
  }
  return steps;
}

}  // namespace talven::tools
