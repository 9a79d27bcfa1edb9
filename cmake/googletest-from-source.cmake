# GoogleTest built with the project from its sources, for a build whose
# target the installed libgtest is not for (a cross build: its toolchain
# file sets TALVEN_GTEST_SOURCE_DIR, Debian's googletest package ships the
# sources in /usr/src/googletest).  GoogleTest's own build names its
# libraries GTest::gtest and GTest::gtest_main, as find_package(GTest) does;
# without the sources the tests are not built.
if(NOT EXISTS ${TALVEN_GTEST_SOURCE_DIR}/googletest/CMakeLists.txt)
  message(STATUS "No GoogleTest sources in ${TALVEN_GTEST_SOURCE_DIR}, so the tests are not "
                 "built.  Install them (apt-get install -y googletest) and configure again.")
  set(TALVEN_TESTS OFF)
  return()
endif()
# Only the library: no Google Mock, nothing installed with the programs.
# SYSTEM: its headers are outside the warnings the project's code is held to.
set(INSTALL_GTEST OFF CACHE BOOL "Install GoogleTest with the project" FORCE)
add_subdirectory(${TALVEN_GTEST_SOURCE_DIR}/googletest ${CMAKE_BINARY_DIR}/googletest
                 EXCLUDE_FROM_ALL SYSTEM)
