# Makes the Windows download (run by the targets windows-zip and
# windows-dist of packaging/windows/windows.cmake, with cmake -P):
#
#   1. installs the build TALVEN_BUILD_DIR into TALVEN_DIST_DIR/stage, its
#      programs stripped;
#   2. packs the staged files, at the top of the zip, into
#      TALVEN_DIST_DIR/TALVEN_DIST_NAME.zip;
#   3. for TALVEN_WHAT "dist", makes the installer
#      TALVEN_DIST_DIR/TALVEN_DIST_NAME-setup.exe of the same files with
#      TALVEN_MAKENSIS;
#   4. writes the SHA-256 sum of each beside it (NAME.sha256).
#
# Each file is written under a temporary name and renamed into place, so a
# download directory never holds half a zip, nor a sum of another one.

foreach(input TALVEN_BUILD_DIR TALVEN_DIST_DIR TALVEN_DIST_NAME TALVEN_VERSION
              TALVEN_VERSION_4 TALVEN_NSIS_SCRIPT TALVEN_WHAT)
  if(NOT DEFINED ${input} OR "${${input}}" STREQUAL "")
    message(FATAL_ERROR "dist.cmake: ${input} is not given")
  endif()
endforeach()

set(stage "${TALVEN_DIST_DIR}/stage")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${TALVEN_DIST_DIR}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${TALVEN_BUILD_DIR}" --prefix "${stage}" --strip
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "dist.cmake: cmake --install into ${stage} failed")
endif()

# What the download holds, checked against what the install put there, so
# a file added to the install (or one missing from it) is noticed here.
set(files MESSAGES.TXT README-Windows.txt talven-book.exe talven.exe)
file(GLOB_RECURSE staged RELATIVE "${stage}" "${stage}/*")
list(SORT staged)
if(NOT staged STREQUAL files)
  message(FATAL_ERROR "dist.cmake: the install gave ${staged}, not ${files}")
endif()

# Writes the SHA-256 sum of `file` into file.sha256, as sha256sum writes it:
# the hash in hex, two spaces, the file's name and a line feed.
function(write_sum file)
  file(SHA256 "${file}" hash)
  get_filename_component(name "${file}" NAME)
  file(WRITE "${file}.sha256.tmp" "${hash}  ${name}\n")
  file(RENAME "${file}.sha256.tmp" "${file}.sha256")
  message(STATUS "${name}: ${hash}")
endfunction()

# The zip: the files at its top, so that unpacking it into a folder
# (Explorer's "Extract all" names the folder after the zip) gives the
# programs there, not a folder in a folder.  Its entries carry one time,
# the build's (SOURCE_DATE_EPOCH where it is set), so the same build
# gives the same zip.
set(zip "${TALVEN_DIST_DIR}/${TALVEN_DIST_NAME}.zip")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(mtime "@$ENV{SOURCE_DATE_EPOCH}")
else()
  file(TIMESTAMP "${stage}/talven-book.exe" mtime "%Y-%m-%d %H:%M:%S" UTC)
endif()
file(REMOVE "${zip}.tmp")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E tar cf "${zip}.tmp" --format=zip "--mtime=${mtime}" -- ${files}
  WORKING_DIRECTORY "${stage}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "dist.cmake: packing ${zip} failed")
endif()
file(RENAME "${zip}.tmp" "${zip}")
write_sum("${zip}")

if(TALVEN_WHAT STREQUAL "dist")
  if(NOT TALVEN_MAKENSIS)
    message(FATAL_ERROR "dist.cmake: makensis was not found, so the installer cannot be made "
                        "(apt-get install -y nsis, then configure again)")
  endif()
  set(setup "${TALVEN_DIST_DIR}/${TALVEN_DIST_NAME}-setup.exe")
  file(REMOVE "${setup}.tmp")
  # makensis takes its options with '-' on POSIX systems; -V2 prints its
  # warnings and errors only, -WX makes a warning fail the build.
  execute_process(
    COMMAND "${TALVEN_MAKENSIS}" -V2 -WX -INPUTCHARSET UTF8
            "-DVERSION=${TALVEN_VERSION}" "-DVERSION_4=${TALVEN_VERSION_4}"
            "-DSTAGE=${stage}" "-DOUTFILE=${setup}.tmp" "${TALVEN_NSIS_SCRIPT}"
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dist.cmake: makensis failed on ${TALVEN_NSIS_SCRIPT}")
  endif()
  file(RENAME "${setup}.tmp" "${setup}")
  write_sum("${setup}")
endif()
