// The dump's fields as the import reads them: dates of the calendar only,
// system identifiers of up to 18 digits, and the fields of a line counted
// past the ones kept.
#include "uls/uls_fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace talven::tools {
namespace {

TEST(UlsFields, DumpDatesAreDaysOfTheCalendar) {
  const struct {
    const char* text;
    std::optional<uint32_t> date;
  } cases[] = {
      // February 29 by the calendar's rule on the whole year.
      {"02/29/2024", 20240229}, {"02/29/2023", std::nullopt},
      {"02/29/2000", 20000229}, {"02/29/1600", 16000229},
      {"02/29/1900", std::nullopt}, {"02/29/2100", std::nullopt},
      {"02/28/1900", 19000228}, {"02/30/2024", std::nullopt},
      // The months of 30 and 31 days.
      {"01/31/2020", 20200131}, {"04/30/2020", 20200430}, {"04/31/2020", std::nullopt},
      {"06/31/2020", std::nullopt}, {"09/31/2020", std::nullopt},
      {"11/31/2020", std::nullopt}, {"12/31/2020", 20201231},
      // No month, day or year 0, nothing but MM/DD/YYYY.
      {"00/10/2020", std::nullopt}, {"13/10/2020", std::nullopt},
      {"01/00/2020", std::nullopt}, {"01/01/0000", std::nullopt}, {"01/01/0001", 10101},
      {"1/15/2020", std::nullopt}, {"01/15/20", std::nullopt}, {"01-15-2020", std::nullopt},
      {" 1/15/2020", std::nullopt}, {"01/15/2020 ", std::nullopt}, {"0a/15/2020", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_dump_date(c.text), c.date) << c.text;
}

TEST(UlsFields, SystemIdentifiersAreUpToEighteenDigits) {
  const struct {
    const char* text;
    std::optional<uint64_t> id;
  } cases[] = {
      {"1234567", 1234567},
      {" 42 ", 42},
      {"000", 0},
      {"999999999999999999", 999999999999999999u},
      {"1000000000000000000", std::nullopt},  // 19 digits
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {"12 34", std::nullopt},
      {"1e5", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_system_id(c.text), c.id) << c.text;
}

TEST(UlsFields, LinesAreSplitAtEveryBar) {
  const struct {
    std::string line;
    size_t count;
    size_t position;  // of `field`
    const char* field;
  } cases[] = {
      {"", 1, 1, ""},
      {"HD|123|", 3, 2, "123"},
      {"HD||x", 3, 2, ""},
      {"|", 2, 2, ""},
      // Fields past the 20 kept are counted, and read as empty.
      {std::string(24, '|') + "LAST", 25, 21, ""},
      {"1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|19|20|21", 21, 20, "20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const Fields fields = split_fields(c.line);
    EXPECT_EQ(fields.count, c.count);
    EXPECT_EQ(fields.at(c.position), c.field);
    EXPECT_EQ(fields.at(0), "");
  }
}

}  // namespace
}  // namespace talven::tools
