# Linux on arm64 (aarch64), cross-built on a Debian machine with its
# g++-aarch64-linux-gnu, whose C library and libstdc++ live in
# /usr/aarch64-linux-gnu.  The built programs and tests run here under
# qemu-user (Debian's qemu-user, or qemu-user-static):
#
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
#   cmake --build build-arm64 -j
#   ctest --test-dir build-arm64 --output-on-failure -j 8
#
# GoogleTest is built from the sources Debian's googletest package ships in
# /usr/src/googletest (the installed libgtest is for the build machine).
# The optional libraries (libzip, libcurl) are looked for in the arm64 tree
# only; without them talven-book says how to unpack and download by hand.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(TALVEN_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${TALVEN_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TALVEN_CROSS_TRIPLE}-g++)
set(TALVEN_CROSS_SYSROOT /usr/${TALVEN_CROSS_TRIPLE})

# Libraries, headers and packages come from the arm64 tree only, programs
# (python3, zip, the emulator) from the build machine.
set(CMAKE_FIND_ROOT_PATH ${TALVEN_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every arm64 program built here (the tests, the tool that makes the sample
# installation, and the programs the tests start) runs under qemu-user.
# They are linked statically, as the program already is wherever the C
# library comes as an archive, so qemu needs no library prefix (-L): with
# one, qemu would show the prefix's directory to a program that lists "/",
# and the case-blind search of a path from the root would look there.
# Nothing in the programs needs the C library's run-time loading (no
# name-service calls), so the static programs behave as dynamic ones do.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
find_program(TALVEN_QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static)
if(NOT TALVEN_QEMU_AARCH64)
  message(FATAL_ERROR "qemu-aarch64 was not found: the build runs talven-book to make the "
                      "sample installation, and the tests run under it "
                      "(apt-get install -y qemu-user, then configure again)")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${TALVEN_QEMU_AARCH64})

set(TALVEN_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources to build the tests with, for a target the installed libgtest is not for")
