# What `cmake --install` puts under TALVEN_DATA_DIR (share/talven) beside
# the programs and the manual pages, and the Debian package made of all of
# it:
#
#   cmake --build build --target deb     (or: cd build && cpack -G DEB)
#
# gives build/talven_VERSION_ARCH.deb: a whole system installation.  Its
# maintainer scripts (packaging/debian) make the system user talven, lay
# out /var/lib/talven with talven-book init (the own call asked by
# debconf), write what its daily update takes into its update.conf with
# talven-book settings (the mirror and Canada's list asked by debconf
# too), point /etc/talven/talven.CFG at it and enable the timers
# (packaging/talven-*.timer, in /lib/systemd/system): the daily update and
# the first update a minute after installation, both run as talven.  The
# package is native (its version has no Debian revision): its packaging is
# part of these sources.  What only the package holds, and the compressed manual pages,
# are added to cpack's tree by packaging/deb-tree.cmake, which also strips
# the programs and keeps what it takes out of them (their symbols, and
# their debugging information: -g) in a package of its own beside the
# first, build/talven-dbgsym_VERSION_ARCH.ddeb, made where the programs
# were built with -g.

# The default message file.
install(FILES ${TALVEN_SAMPLE_MESSAGES} DESTINATION ${TALVEN_DATA_DIR})

set(CPACK_PACKAGE_NAME talven)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "amateur-radio callbook lookup, with its book tool")
set(CPACK_PACKAGE_DESCRIPTION
    "talven looks one amateur-radio call up in sorted callbook files and prints
the station's record; talven-book builds, checks and imports those
installations and keeps them current from the public licence data.
.
The package makes a whole system installation: the callbook in
/var/lib/talven, owned by the system user talven, which every program on
the machine reads through /etc/talven/talven.CFG, and a daily timer that
updates it from the public download sites.")
set(TALVEN_PACKAGE_CONTACT
    "talven maintainers <maintainers@users.noreply.c-seed-93098b29.example>" CACHE STRING
    "Maintainer field of the Debian package: a person or list that answers mail")
set(CPACK_PACKAGE_CONTACT "${TALVEN_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Installed with DESTDIR, so that CMAKE_INSTALL_PREFIX is the package's own
# (/usr).
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# packaging/deb-tree.cmake strips the programs itself, as Debian's tools
# do, and keeps what it takes out of them in the debugging symbols package.
set(CPACK_STRIP_FILES OFF)
set(CPACK_TALVEN_SOURCE_DIR ${CMAKE_SOURCE_DIR})
set(CPACK_TALVEN_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_TALVEN_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb-tree.cmake)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_LIST_DIR}/debian/config
    ${CMAKE_CURRENT_LIST_DIR}/debian/templates
    ${CMAKE_CURRENT_LIST_DIR}/debian/postinst
    ${CMAKE_CURRENT_LIST_DIR}/debian/prerm
    ${CMAKE_CURRENT_LIST_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The maintainer scripts make the system user and ask for the call; the
# error template that says a mirror's address is not one needs debconf
# 1.4.69.
set(depends "adduser, debconf (>= 1.4.69) | debconf-2.0")
# The other dependencies are those of the shared libraries the programs
# link (libc, libstdc++, and libzip and libcurl where the build found them),
# as dpkg-shlibdeps (package dpkg-dev) reads them from the binaries.
# Without it they are named by hand.
find_program(TALVEN_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TALVEN_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  string(APPEND depends ", libc6, libstdc++6, libgcc-s1")
  if(TALVEN_LIBZIP_INCLUDE AND TALVEN_LIBZIP_LIBRARY)
    string(APPEND depends ", libzip4")
  endif()
  if(TALVEN_LIBCURL_INCLUDE AND TALVEN_LIBCURL_LIBRARY)
    string(APPEND depends ", libcurl4")
  endif()
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
set(CPACK_GENERATOR DEB)
include(CPack)

add_custom_target(deb
  COMMAND ${CMAKE_CPACK_COMMAND} -G DEB --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Building the Debian package"
  VERBATIM)
add_dependencies(deb talven talven-book)
