# CPack reads this before it builds a package. For the .deb it sets the package's time and its
# Depends as a Debian package build would.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
if(NOT EXISTS "${CPACK_VELTO_BINARY}")
  message(FATAL_ERROR "DebianPackage: ${CPACK_VELTO_BINARY} is not built")
endif()

# The time of every member and gzip header: SOURCE_DATE_EPOCH, or when it is unset the date of
# the latest changelog entry, as dpkg-buildpackage takes it. The same commit then gives the
# same bytes whenever it is packaged.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(
    COMMAND dpkg-parsechangelog -l "${CPACK_VELTO_CHANGELOG}" -S Timestamp
    OUTPUT_VARIABLE epoch
    ERROR_VARIABLE complaints
    RESULT_VARIABLE status
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR
            "DebianPackage: no date in ${CPACK_VELTO_CHANGELOG} (${status}):\n${complaints}")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()

# Depends: what dpkg-shlibdeps finds for the built velto. Beside the libraries' symbols, it
# reads the build dependencies of a debian/control, so that a minimum version given there
# (CPACK_VELTO_BUILD_DEPENDS) carries into the runtime dependency. CPack's own dpkg-shlibdeps
# run cannot do that: its debian/control is empty.

set(work "${CPACK_PACKAGE_DIRECTORY}/shlibdeps")
file(REMOVE_RECURSE "${work}")
file(WRITE "${work}/debian/control"
     "Source: velto\nBuild-Depends: ${CPACK_VELTO_BUILD_DEPENDS}\n\n"
     "Package: velto\nArchitecture: any\n")
execute_process(
  COMMAND dpkg-shlibdeps -O "${CPACK_VELTO_BINARY}"
  WORKING_DIRECTORY "${work}"
  OUTPUT_VARIABLE substvars
  ERROR_VARIABLE complaints
  RESULT_VARIABLE status
  OUTPUT_STRIP_TRAILING_WHITESPACE)
file(REMOVE_RECURSE "${work}")
if(NOT status EQUAL 0 OR NOT substvars MATCHES "^shlibs:Depends=(.+)$")
  message(FATAL_ERROR "DebianPackage: dpkg-shlibdeps failed (${status}):\n${complaints}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
