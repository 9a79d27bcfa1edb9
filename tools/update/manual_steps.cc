#include "update/manual_steps.h"

namespace talven::tools {

std::string manual_steps(const ManualDownloads& d) {
  const std::string cache = d.root + "/cache";
  const std::string fetch = "  wget -N ";
  std::string steps =
      "To do the same by hand, download the weekly file and the seven daily\n"
      "files into " + cache + ", keeping the server's dates (wget -N does):\n"
      "\n"
      "  mkdir -p " + cache + " && cd " + cache + "\n"
      + fetch + d.weekly_url + "\n";
  for (const std::string& url : d.daily_urls) steps += fetch + url + "\n";
  steps +=
      "\n"
      "then import the weekly file and, oldest first, the daily files that are\n"
      "newer than it (the others are of the week before):\n"
      "\n"
      "  talven-book import-uls l_amat.zip $(find . -name 'l_am_*.zip' -newer l_amat.zip \\\n"
      "      -printf '%T@ %p\\n' | sort -n | cut -d' ' -f2) " + d.root + d.import_options + "\n";
  if (!d.canada_url.empty()) {
    steps +=
        "\n"
        "and Canada's list:\n"
        "\n"
        + fetch + d.canada_url + "\n"
        "  talven-book import-ised " + d.canada_name + " " + d.root + d.import_options + "\n";
  }
  return steps;
}

}  // namespace talven::tools
