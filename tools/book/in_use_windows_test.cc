// A book that another program holds open without sharing it for deleting
// (as a program that opens its files the plain way does) cannot be
// replaced on Windows: the write fails, puts back what it switched, and
// says the file is in use by another program, not "Permission denied".
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "testing/installation.h"

namespace talven::tools {
namespace {

using talven::testing::RunResult;
using talven::testing::TempDir;
using talven::testing::read_file;
using talven::testing::run_book_tool;
using talven::testing::write_file;

TEST(InUse, ABookHeldOpenWithoutSharingIsNamedInUse) {
  TempDir dir;
  const std::string root = dir.path + "\\calls";
  ASSERT_EQ(run_book_tool({"init", root, "--call", "K3ABC", "--no-default"}).status, 0);
  const std::string book = root + "\\DXBOOKS\\UK.CBK";
  const std::string before = read_file(book);
  const HANDLE held = CreateFileA(book.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  write_file(dir.path + "\\uk.txt", "G3AAA,BROWN,,DAVID\n");
  const RunResult run = run_book_tool({"build", root, "--uk", dir.path + "\\uk.txt"});
  CloseHandle(held);
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("in use by another program"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("Permission denied"), std::string::npos) << run.err;
  EXPECT_EQ(read_file(book), before);
}

}  // namespace
}  // namespace talven::tools
