# What `cmake --install` of the Windows build puts beside the two programs
# (the default message file, where the tool finds it, and
# README-Windows.txt), and the download made of them:
#
#   cmake --build build-windows --target windows-zip    (the zip alone)
#   cmake --build build-windows --target windows-dist   (the zip and the installer)
#
# give, in build-windows/dist/:
#
#   talven-VERSION-windows-x64.zip         the programs, MESSAGES.TXT and
#                                          README-Windows.txt, to unpack
#                                          anywhere and run from there
#   talven-VERSION-windows-x64-setup.exe   the installer (NSIS, from
#                                          packaging/windows/talven.nsi)
#
# each with its SHA-256 sum beside it in NAME.sha256, as sha256sum writes it
# (sha256sum -c NAME.sha256 checks it).  Both are made of the build
# installed into dist/stage with its programs stripped; a download is made
# of a Release build (-DCMAKE_BUILD_TYPE=Release).  The installer needs
# makensis (Debian's package nsis).

install(FILES ${TALVEN_SAMPLE_MESSAGES} DESTINATION ${TALVEN_PROGRAM_DIR})
# Notepad before Windows 10 shows a text with bare line feeds on one line.
configure_file(${CMAKE_CURRENT_LIST_DIR}/README-Windows.txt.in
               ${CMAKE_BINARY_DIR}/README-Windows.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/README-Windows.txt DESTINATION ${TALVEN_PROGRAM_DIR})

find_program(TALVEN_MAKENSIS makensis)
set(talven_dist_name talven-${PROJECT_VERSION}-windows-x64)
foreach(what zip dist)
  add_custom_target(windows-${what}
    COMMAND ${CMAKE_COMMAND}
            -DTALVEN_BUILD_DIR=${CMAKE_BINARY_DIR}
            -DTALVEN_DIST_DIR=${CMAKE_BINARY_DIR}/dist
            -DTALVEN_DIST_NAME=${talven_dist_name}
            -DTALVEN_VERSION=${PROJECT_VERSION}
            -DTALVEN_VERSION_4=${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0
            -DTALVEN_NSIS_SCRIPT=${CMAKE_CURRENT_LIST_DIR}/talven.nsi
            -DTALVEN_MAKENSIS=${TALVEN_MAKENSIS}
            -DTALVEN_WHAT=${what}
            -P ${CMAKE_CURRENT_LIST_DIR}/dist.cmake
    COMMENT "Making the Windows download in ${CMAKE_BINARY_DIR}/dist"
    VERBATIM)
  add_dependencies(windows-${what} talven talven-book)
endforeach()
