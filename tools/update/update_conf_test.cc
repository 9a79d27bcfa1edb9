// Changes of update.conf: the settings written are those update reads,
// every other line of the user's stays as it was, and a file update could
// not read, or a link in its place, is refused and left alone.
#include "update/update_conf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "system/real_system.h"
#include "testing/installation.h"
#include "update/update.h"

namespace talven::tools {
namespace {

using talven::testing::TempDir;
using talven::testing::read_file;
using talven::testing::write_file;

std::string changes_text(const std::vector<ChangedSetting>& changed) {
  std::string text;
  for (const ChangedSetting& c : changed) text += c.key + ":" + c.before + ">" + c.after + ";";
  return text;
}

TEST(UpdateConf, AChangeKeepsEveryOtherLine) {
  SettingsChange canada_yes;
  canada_yes.canada = true;
  SettingsChange mirror_and_time;
  mirror_and_time.source = "http://127.0.0.1:8000/mirror";
  mirror_and_time.time = DailyTime{6, 30, false};
  SettingsChange public_sites;
  public_sites.source = "";
  public_sites.canada = true;
  struct Case {
    const char* name;
    std::string before;
    SettingsChange change;
    std::string after;  // "" for `before` as it was
    std::string changed;
  } cases[] = {
      {"the same value, written otherwise", "# mine\n  canada=yes  \n", canada_yes, "", ""},
      {"a new key at the end, after a last line without a line feed", "canada = yes",
       mirror_and_time, "canada = yes\nsource = http://127.0.0.1:8000/mirror/\ntime = 06:30\n",
       "source:>http://127.0.0.1:8000/mirror/;time:>06:30;"},
      {"in place, its CR LF kept; a second line of the key dropped",
       "# mine\r\ncanada = no\r\nsource = http://a/\r\ncanada = no\r\n", canada_yes,
       "# mine\r\ncanada = yes\r\nsource = http://a/\r\n", "canada:no>yes;"},
      {"the public sites: the source line removed",
       "source = http://a/\ncanada = no\n# end\n", public_sites, "canada = yes\n# end\n",
       "source:http://a/>;canada:no>yes;"},
      {"no source line to remove", "canada = yes\n", public_sites, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ChangedSetting> changed;
    const std::string text = changed_settings_text(c.before, c.change, &changed);
    EXPECT_EQ(text, c.after.empty() ? c.before : c.after);
    EXPECT_EQ(changes_text(changed), c.changed);
  }
}

TEST(UpdateConf, WrittenWholeAndReadBackAsWritten) {
  RealSystem system;
  TempDir dir;
  SettingsChange change;
  change.source = "http://127.0.0.1:8000/mirror/";
  change.canada = true;
  change.time = DailyTime{10, 47, true};
  change.text_encoding = TextEncoding::kWindows1252;
  SettingsWrite write = change_update_settings(system, dir.path, change);
  ASSERT_TRUE(write.ok) << write.error;
  EXPECT_TRUE(write.created);
  EXPECT_EQ(changes_text(write.changed),
            "source:>http://127.0.0.1:8000/mirror/;canada:>yes;time:>10:47 UTC;"
            "text-encoding:>windows-1252;");
  const std::string path = dir.path + "/update.conf";
  const std::string text = read_file(path);
  // A new file says what it may hold.
  EXPECT_EQ(text.substr(0, 2), "# ");
  EXPECT_NE(text.find("talven-book settings ROOT"), std::string::npos) << text;
  UpdateSettings settings;
  settings.root = dir.path;
  std::string error;
  ASSERT_TRUE(read_update_settings(system, settings, &error)) << error;
  EXPECT_EQ(settings.uls_base, "http://127.0.0.1:8000/mirror/");
  EXPECT_EQ(settings.canada_url, "http://127.0.0.1:8000/mirror/canada/amateur_delim.zip");
  EXPECT_TRUE(settings.canada);
  ASSERT_TRUE(settings.time.has_value());
  EXPECT_EQ(*settings.time, (DailyTime{10, 47, true}));
  EXPECT_EQ(settings.text_encoding, TextEncoding::kWindows1252);

  // Asked again: nothing to change, and nothing written.
  write = change_update_settings(system, dir.path, change);
  EXPECT_TRUE(write.ok);
  EXPECT_FALSE(write.created);
  EXPECT_TRUE(write.changed.empty());
  EXPECT_EQ(read_file(path), text);
  // No temporaries are left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(UpdateConf, AFileUpdateCannotReadIsLeftToTheUser) {
  RealSystem system;
  TempDir dir;
  const std::string path = dir.path + "/update.conf";
  write_file(path, "source = http://a/\ncanada = perhaps\n");
  SettingsChange change;
  change.canada = true;
  const SettingsWrite write = change_update_settings(system, dir.path, change);
  EXPECT_FALSE(write.ok);
  EXPECT_NE(write.error.find(path + ":2: canada takes yes or no; mend the line"),
            std::string::npos)
      << write.error;
  EXPECT_EQ(read_file(path), "source = http://a/\ncanada = perhaps\n");
  if (talven::testing::host_is_windows()) return;  // links need privileges there
  std::filesystem::remove(path);
  write_file(dir.path + "/elsewhere.conf", "canada = no\n");
  std::filesystem::create_symlink(dir.path + "/elsewhere.conf", path);
  EXPECT_FALSE(change_update_settings(system, dir.path, change).ok);
  EXPECT_EQ(read_file(dir.path + "/elsewhere.conf"), "canada = no\n");
  EXPECT_TRUE(std::filesystem::is_symlink(path));
}

}  // namespace
}  // namespace talven::tools
