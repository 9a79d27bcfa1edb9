// The directory sync on Windows: a directory that another program holds
// open without sharing writes (as wine holds a running lookup's current
// directory) is synced as far as Windows lets, and the write goes on;
// a directory that is not there still fails the sync.
#include "system/sync.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/windows_io.h"
#include "system/real_system.h"
#include "testing/installation.h"

namespace talven::tools {
namespace {

TEST(SyncDirectory, AReaderHoldingTheDirectoryWithoutSharingWritesFailsNoWrite) {
  RealSystem system;
  testing::TempDir dir;
  std::string error;
  ASSERT_TRUE(sync_directory(system, dir.path, &error)) << error;
  // The handle wine gives a process for its current directory: traverse
  // access, shared for reading and deleting only.
  for (const DWORD access : {DWORD{FILE_TRAVERSE | SYNCHRONIZE}, DWORD{GENERIC_READ}}) {
    SCOPED_TRACE(access);
    const HANDLE held = CreateFileW(wide_path(dir.path).c_str(), access,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    error.clear();
    EXPECT_TRUE(sync_directory(system, dir.path, &error)) << error;
    EXPECT_EQ(error, "");
    CloseHandle(held);
  }
}

TEST(SyncDirectory, WhatIsNotADirectoryThereFails) {
  RealSystem system;
  testing::TempDir dir;
  testing::write_file(dir.path + "\\file", "x");
  for (const std::string& path : {dir.path + "\\missing", dir.path + "\\file"}) {
    SCOPED_TRACE(path);
    // Held without sharing writes too: a sharing violation on a file is no
    // directory to leave to the renames.
    const HANDLE held = CreateFileW(wide_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    std::string error;
    EXPECT_FALSE(sync_directory(system, path, &error));
    EXPECT_EQ(error.rfind("cannot sync the directory " + path + ": ", 0), 0u) << error;
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  }
}

}  // namespace
}  // namespace talven::tools
