# Run by cpack after it has installed the package's files into its staging
# tree and before it packs them (CPACK_PRE_BUILD_SCRIPTS): adds what only
# the Debian package holds and brings the tree to Debian's policy.
#
#   usr/share/doc/talven/copyright, changelog.gz
#   usr/share/man/man1/*.1.gz            the manual pages, compressed
#   lib/systemd/system/talven-update.*   the daily update, run as talven
#   lib/systemd/system/talven-first-update.timer
#                                        the first update, soon after install
#   usr/share/lintian/overrides/talven
#   usr/bin/*                            stripped, as dh_strip strips them
#
# The package is native (version 1.0, no Debian revision): its packaging is
# part of the sources it is built from, so its changelog is changelog.gz.
#
# What the strip takes out of the programs goes into a package of its own,
# written beside the first: talven-dbgsym_VERSION_ARCH.ddeb, with
# usr/lib/debug/.build-id/XX/YYYY.debug for each program, which debuggers
# find by the program's build ID.  It is made only of programs built with
# debugging information (-g): the symbols alone are no debug file.
#
# Every file is compressed with gzip -9n, so the package is the same
# whenever it is built from the same sources.
set(tree "${CPACK_TEMPORARY_DIRECTORY}")
set(source "${CPACK_TALVEN_SOURCE_DIR}/packaging")
set(TALVEN_PACKAGE_CONTACT "${CPACK_PACKAGE_CONTACT}")

function(gzip_n file)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip -9n ${file} failed")
  endif()
endfunction()

set(doc "${tree}/usr/share/doc/talven")
file(MAKE_DIRECTORY "${doc}")
configure_file("${source}/debian/copyright" "${doc}/copyright" @ONLY)
configure_file("${source}/debian/changelog" "${doc}/changelog" @ONLY)
gzip_n("${doc}/changelog")

file(GLOB pages "${tree}/usr/share/man/man1/*.1")
foreach(page ${pages})
  gzip_n("${page}")
endforeach()

# Copies, not file(INSTALL): cpack runs this with DESTDIR set.
foreach(unit talven-update.service talven-update.timer talven-first-update.timer)
  configure_file("${source}/${unit}" "${tree}/lib/systemd/system/${unit}" COPYONLY)
endforeach()
configure_file("${source}/debian/lintian-overrides"
               "${tree}/usr/share/lintian/overrides/talven" COPYONLY)
file(GLOB_RECURSE added "${doc}/*" "${tree}/lib/systemd/system/*"
     "${tree}/usr/share/lintian/overrides/*" "${tree}/usr/share/man/*")
file(CHMOD ${added} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# ---------------------------------------------------------------- strip
set(version "${CPACK_PACKAGE_VERSION}")
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch
                OUTPUT_STRIP_TRAILING_WHITESPACE)
set(dbgsym "${CPACK_TOPLEVEL_DIRECTORY}/talven-dbgsym")
file(REMOVE_RECURSE "${dbgsym}")
set(build_ids "")
file(GLOB programs "${tree}/usr/bin/*")
foreach(program ${programs})
  execute_process(COMMAND readelf -n "${program}" OUTPUT_VARIABLE notes RESULT_VARIABLE failed)
  if(failed OR NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
    message(FATAL_ERROR "${program} has no build ID")
  endif()
  set(id_head "${CMAKE_MATCH_1}")
  set(id_tail "${CMAKE_MATCH_2}")
  execute_process(COMMAND readelf -S -W "${program}" OUTPUT_VARIABLE sections
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "readelf -S ${program} failed")
  endif()
  if(NOT sections MATCHES " \\.debug_info ")
    message(STATUS "${program} has no debugging information (built without -g): "
                   "stripped, and left out of the debugging symbols package")
    execute_process(COMMAND "${CPACK_TALVEN_STRIP}" --remove-section=.comment
                            --remove-section=.note "${program}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "strip ${program} failed")
    endif()
    continue()
  endif()
  list(APPEND build_ids "${id_head}${id_tail}")
  set(debug "${dbgsym}/usr/lib/debug/.build-id/${id_head}/${id_tail}.debug")
  get_filename_component(debug_dir "${debug}" DIRECTORY)
  file(MAKE_DIRECTORY "${debug_dir}")
  foreach(step
      "${CPACK_TALVEN_OBJCOPY};--only-keep-debug;--compress-debug-sections;${program};${debug}"
      "${CPACK_TALVEN_STRIP};--remove-section=.comment;--remove-section=.note;${program}"
      "${CPACK_TALVEN_OBJCOPY};--add-gnu-debuglink=${debug};${program}")
    execute_process(COMMAND ${step} RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${step} failed")
    endif()
  endforeach()
  file(CHMOD "${debug}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
if(NOT build_ids)
  message(STATUS "no program has debugging information, so no debugging symbols package "
                 "is made (configure with -DCMAKE_CXX_FLAGS=-g for one)")
  return()
endif()

# The debugging symbols package: its documentation is the package's own,
# as Debian's dbgsym packages have it.
file(MAKE_DIRECTORY "${dbgsym}/DEBIAN" "${dbgsym}/usr/share/doc")
file(CREATE_LINK talven "${dbgsym}/usr/share/doc/talven-dbgsym" SYMBOLIC)
string(REPLACE ";" " " build_ids "${build_ids}")
file(WRITE "${dbgsym}/DEBIAN/control"
"Package: talven-dbgsym
Source: talven
Version: ${version}
Architecture: ${arch}
Maintainer: ${CPACK_PACKAGE_CONTACT}
Depends: talven (= ${version})
Section: debug
Priority: optional
Auto-Built-Package: debug-symbols
Build-Ids: ${build_ids}
Description: debug symbols for talven
")
execute_process(COMMAND sh -c "find usr -type f | sort | xargs md5sum > DEBIAN/md5sums"
                WORKING_DIRECTORY "${dbgsym}" RESULT_VARIABLE failed)
execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build "${dbgsym}"
                "${CPACK_PACKAGE_DIRECTORY}/talven-dbgsym_${version}_${arch}.ddeb"
                OUTPUT_QUIET RESULT_VARIABLE failed_deb)
if(failed OR failed_deb)
  message(FATAL_ERROR "the debugging symbols package could not be made")
endif()
