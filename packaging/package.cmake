# What `cmake --install` puts under TALVEN_DATA_DIR (share/talven) beside
# the programs and the manual pages, and the Debian package made of all of
# it:
#
#   cmake --build build --target deb     (or: cd build && cpack -G DEB)
#
# gives build/talven_VERSION_ARCH.deb with both programs, their manual
# pages, the default message file and the timer units.

# The default message file.
install(FILES ${TALVEN_SAMPLE_MESSAGES} DESTINATION ${TALVEN_DATA_DIR})

# The timer units.  The service names the installed talven-book by its full
# path, which is known only when installing (cpack installs with its own
# prefix), so the unit is written then.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/talven-update.timer DESTINATION ${TALVEN_DATA_DIR})
install(CODE "
  set(TALVEN_BINDIR \"\${CMAKE_INSTALL_PREFIX}/bin\")
  configure_file(\"${CMAKE_CURRENT_LIST_DIR}/talven-update.service.in\"
                 \"${CMAKE_BINARY_DIR}/packaging/talven-update.service\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${TALVEN_DATA_DIR}\" TYPE FILE
       FILES \"${CMAKE_BINARY_DIR}/packaging/talven-update.service\")
")

set(CPACK_PACKAGE_NAME talven)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "amateur-radio callbook lookup, with its book tool")
set(CPACK_PACKAGE_DESCRIPTION
    "talven looks one amateur-radio call up in sorted callbook files and prints the
station's record; talven-book builds, checks and imports those installations
and keeps them current from the public licence data (talven-book update, with
a daily timer in /usr/share/talven).")
set(TALVEN_PACKAGE_CONTACT "talven developers <talven@localhost>" CACHE STRING
    "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${TALVEN_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
# Installed with DESTDIR, so that CMAKE_INSTALL_PREFIX is the package's own
# (/usr) while the unit above is written.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The dependencies are those of the shared libraries the programs link
# (libc, libstdc++, and libzip and libcurl where the build found them), as
# dpkg-shlibdeps (package dpkg-dev) reads them from the binaries.  Without
# it they are named by hand.
find_program(TALVEN_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TALVEN_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(depends "libc6, libstdc++6, libgcc-s1")
  if(TALVEN_LIBZIP_INCLUDE AND TALVEN_LIBZIP_LIBRARY)
    string(APPEND depends ", libzip4")
  endif()
  if(TALVEN_LIBCURL_INCLUDE AND TALVEN_LIBCURL_LIBRARY)
    string(APPEND depends ", libcurl4")
  endif()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
endif()
set(CPACK_GENERATOR DEB)
include(CPack)

add_custom_target(deb
  COMMAND ${CMAKE_CPACK_COMMAND} -G DEB --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Building the Debian package"
  VERBATIM)
add_dependencies(deb talven talven-book)
