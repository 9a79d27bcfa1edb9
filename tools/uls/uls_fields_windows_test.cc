// A source's kind from its name as Windows writes a path: with '\' between
// the directories.
#include <gtest/gtest.h>

#include "uls/uls_fields.h"

namespace talven::tools {
namespace {

TEST(UlsFields, KindsOfSourceByWindowsName) {
  const struct {
    const char* path;
    DumpKind kind;
  } cases[] = {
      {"C:\\CALLS\\cache\\l_amat", DumpKind::kFull},
      {"C:\\CALLS\\cache\\l_am_thu\\", DumpKind::kDaily},
      {"C:\\CALLS\\cache/L_AMAT.ZIP", DumpKind::kFull},
      {"D:l_am_sun.zip", DumpKind::kDaily},
      {"C:\\l_amat\\dump", DumpKind::kUnknown},
  };
  for (const auto& c : cases) EXPECT_EQ(dump_kind_of_name(c.path), c.kind) << c.path;
}

}  // namespace
}  // namespace talven::tools
