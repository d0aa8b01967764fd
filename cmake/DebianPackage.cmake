# CPack reads this before it builds the packages. For the .debs it sets their time, the Depends
# of velto and libvelto0, and libvelto0's symbols file and ldconfig trigger, as a Debian package
# build would.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
foreach(built IN ITEMS "${CPACK_VELTO_BINARY}" "${CPACK_VELTO_LIBRARY}")
  if(NOT EXISTS "${built}")
    message(FATAL_ERROR "DebianPackage: ${built} is not built")
  endif()
endforeach()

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

set(library_package "${CPACK_VELTO_LIBRARY_PACKAGE}")
set(version "${CPACK_PACKAGE_VERSION}")
set(work "${CPACK_PACKAGE_DIRECTORY}/debian-work")
file(REMOVE_RECURSE "${work}")
get_filename_component(library_dir "${CPACK_VELTO_LIBRARY}" DIRECTORY)

# run_in_work OUTPUT COMMAND...: COMMAND in the work folder; its standard output in OUTPUT, and a
# failure ends the packaging with its complaints.
function(run_in_work output)
  execute_process(
    COMMAND ${ARGN}
    WORKING_DIRECTORY "${work}"
    OUTPUT_VARIABLE out
    ERROR_VARIABLE complaints
    RESULT_VARIABLE status
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "DebianPackage: ${ARGN} failed (${status}):\n${complaints}")
  endif()
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

# Depends: what dpkg-shlibdeps finds for the built velto and libvelto. Beside the libraries'
# symbols, it reads the build dependencies of a debian/control, so that a minimum version given
# there (CPACK_VELTO_BUILD_DEPENDS) carries into the runtime dependency. CPack's own
# dpkg-shlibdeps run cannot do that: its debian/control is empty. shlibs.local says that a velto
# linked with libvelto needs this very version of it; the library itself is found in the build.
file(WRITE "${work}/debian/control"
     "Source: velto\nBuild-Depends: ${CPACK_VELTO_BUILD_DEPENDS}\n\n"
     "Package: velto\nArchitecture: any\n\n"
     "Package: ${library_package}\nArchitecture: any\n")
string(REGEX REPLACE "^lib(.*[^0-9])([0-9]+)$" "lib\\1 \\2" shlibs_name "${library_package}")
file(WRITE "${work}/debian/shlibs.local" "${shlibs_name} ${library_package} (= ${version})\n")
foreach(target IN ITEMS VELTO:${CPACK_VELTO_BINARY} VELTO_LIBRARY:${CPACK_VELTO_LIBRARY})
  string(REGEX MATCH "^([A-Z_]+):(.*)$" target "${target}")
  set(component "${CMAKE_MATCH_1}")
  set(file "${CMAKE_MATCH_2}")
  run_in_work(substvars dpkg-shlibdeps -l${library_dir} -O "${file}")
  if(NOT substvars MATCHES "^shlibs:Depends=(.+)$")
    message(FATAL_ERROR "DebianPackage: dpkg-shlibdeps found no Depends for ${file}")
  endif()
  set(CPACK_DEBIAN_${component}_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
endforeach()

# libvelto0's control files: the symbols file of the built library, every symbol at this
# version (dpkg-gensymbols, which fails should the library export nothing), and the ldconfig
# trigger, which refreshes the loader's cache after the library is installed or removed without
# a maintainer script.
set(control "${work}/control")
file(MAKE_DIRECTORY "${control}")
run_in_work(ignored dpkg-gensymbols -q -p${library_package} -v${version}
            -e${CPACK_VELTO_LIBRARY} -O${control}/symbols)
# A program's package that builds on it depends on libvelto-dev's version, after the header
# line.
file(READ "${control}/symbols" symbols)
string(FIND "${symbols}" "\n" header_end)
math(EXPR header_end "${header_end} + 1")
string(SUBSTRING "${symbols}" 0 ${header_end} header)
string(SUBSTRING "${symbols}" ${header_end} -1 symbols)
file(WRITE "${control}/symbols" "${header}* Build-Depends-Package: libvelto-dev\n${symbols}")
# The shlibs file, for the tools that read no symbols file: a program built on this version
# needs this version or a later one of the same SONAME. (CPack's own would come with maintainer
# scripts that call ldconfig.)
file(WRITE "${control}/shlibs" "${shlibs_name} ${library_package} (>= ${version})\n")
file(WRITE "${control}/triggers" "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_VELTO_LIBRARY_PACKAGE_CONTROL_EXTRA
    "${control}/shlibs;${control}/symbols;${control}/triggers")
