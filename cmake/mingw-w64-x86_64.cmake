# Cross build for 64-bit Windows with Debian's MinGW-w64 (apt-get install -y
# mingw-w64; the tests run under wine: apt-get install -y wine64):
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#   cmake --build build-windows -j
#
# gives build-windows/talven.exe.  The compiler is the one with the POSIX
# thread model, whose C++ library has std::thread and the rest of the
# standard library's threads.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TALVEN_MINGW x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${TALVEN_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TALVEN_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TALVEN_MINGW}-windres)

# Libraries and headers come from the MinGW tree only, programs from the
# build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TALVEN_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program is linked statically: the compiler's runtime DLLs
# (libstdc++, libgcc, libwinpthread) are not on a Windows system, so a
# program runs wherever it is copied and imports only the system's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# GoogleTest is built from the sources Debian's googletest package ships
# (the installed libgtest is for the build machine).
set(TALVEN_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources to build the tests with, for a target the installed libgtest is not for")

# The built programs and tests run under wine where it is installed: CTest
# and the test discovery start them through it.  Debian keeps the 64-bit
# loader out of PATH.
find_program(TALVEN_WINE64 wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(TALVEN_WINE64)
  # LANG=C.UTF-8: wine reads a command line beyond ASCII in the locale's
  # charset, and mangles it under C; its ANSI code page stays 1252.
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env WINEDEBUG=-all LANG=C.UTF-8 ${TALVEN_WINE64})
endif()

# libzip, cross-built by .ci/build-libzip-mingw from Debian's source package
# of this version (the one the Linux build uses) into a cache outside the
# clone: $TALVEN_LIBZIP_MINGW, /var/cache/talven-ci/libzip-mingw-VERSION
# (root's) or ${XDG_CACHE_HOME:-~/.cache}/talven-ci/libzip-mingw-VERSION.
# The first of them that holds it joins the places libraries and headers
# are found in, so the tool reads zip files on Windows too.
set(TALVEN_LIBZIP_MINGW_VERSION 1.7.3-1)
set(talven_libzip_places "$ENV{TALVEN_LIBZIP_MINGW}"
    /var/cache/talven-ci/libzip-mingw-${TALVEN_LIBZIP_MINGW_VERSION})
if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  list(APPEND talven_libzip_places
       "$ENV{XDG_CACHE_HOME}/talven-ci/libzip-mingw-${TALVEN_LIBZIP_MINGW_VERSION}")
endif()
if(DEFINED ENV{HOME})
  list(APPEND talven_libzip_places
       "$ENV{HOME}/.cache/talven-ci/libzip-mingw-${TALVEN_LIBZIP_MINGW_VERSION}")
endif()
foreach(place ${talven_libzip_places})
  if(EXISTS "${place}/lib/libzip.a" AND EXISTS "${place}/include/zip.h")
    list(APPEND CMAKE_FIND_ROOT_PATH "${place}")
    break()
  endif()
endforeach()
