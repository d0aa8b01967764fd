# Installing and packaging: `cmake --install` puts velto in bin, its gzipped manual page in
# share/man/man1, and libvelto as src/lib/CMakeLists.txt says; `cpack -G DEB` in the build
# directory makes the three packages velto, libvelto0 and libvelto-dev
# (<name>_<version>_<arch>.deb) from the same install rules, each with the Debian-format
# copyright file and changelog in its own share/doc folder (scripts/package makes them from a
# Release or RelWithDebInfo build, scripts/check-package checks them). A Debian package built
# from the source writes those two itself, from its debian/ folder. `make install` builds first;
# the package step builds what the packages hold, velto, velto_shared and velto_docs, by naming
# them (scripts/package), and no test or benchmark.

set(VELTO_CONTACT "Velto developers <velto-devel@velto.invalid>")
set(doc_out ${PROJECT_BINARY_DIR}/doc)

# The manual page and the changelog, gzipped as Debian wants them: at the highest level and
# without a time stamp, so that the same text always gives the same bytes.
function(velto_gzipped name source)
  add_custom_command(
    OUTPUT ${doc_out}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${doc_out}/${name}
    COMMAND gzip -9nf ${doc_out}/${name}
    DEPENDS ${source}
    VERBATIM)
endfunction()
velto_gzipped(velto.1 ${PROJECT_SOURCE_DIR}/docs/velto.1)
velto_gzipped(changelog ${PROJECT_SOURCE_DIR}/packaging/changelog)
add_custom_target(velto_docs ALL DEPENDS ${doc_out}/velto.1.gz ${doc_out}/changelog.gz)

# The machine-readable copyright file carries LICENSE: its notice, then its text indented by one
# blank, with "." for an empty line.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
if(NOT license MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(Permission .*)$")
  message(FATAL_ERROR "LICENSE has no \"Copyright (c) ...\" line before its text")
endif()
set(VELTO_COPYRIGHT "${CMAKE_MATCH_1}")
set(license "${CMAKE_MATCH_2}")
string(STRIP "${license}" license)
string(REPLACE "\n\n" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " VELTO_LICENSE_TEXT " ${license}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${doc_out}/copyright @ONLY)

# The command's package, velto: the command and its manual page (the default install component,
# CMakeLists.txt). libvelto's are velto_library (libvelto0) and velto_development
# (libvelto-dev), src/lib/CMakeLists.txt. Each package carries the copyright file and the
# changelog in its own share/doc folder, installed by the package step only (a component's own
# install), not by `cmake --install`.
install(FILES ${doc_out}/velto.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${doc_out}/copyright ${doc_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT velto EXCLUDE_FROM_ALL)
set(VELTO_LIBRARY_PACKAGE libvelto${PROJECT_VERSION_MAJOR})  # the SONAME's name
foreach(component IN ITEMS velto_library:${VELTO_LIBRARY_PACKAGE} velto_development:libvelto-dev)
  string(REPLACE ":" ";" component "${component}")
  list(GET component 1 package)
  list(GET component 0 component)
  install(FILES ${doc_out}/copyright ${doc_out}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
          COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()
# A stripped install (cpack, `cmake --install --strip`) also drops the compiler's notes, as
# Debian's own strip step does.
function(velto_strip_notes component path)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${path}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT ${component})
endfunction()
velto_strip_notes(velto ${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:velto>)
velto_strip_notes(velto_library ${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:velto_shared>)

# Three packages from one build, one a component: velto, libvelto0 and libvelto-dev, each
# depending on the other at exactly this version.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL velto velto_library velto_development)
set(CPACK_PACKAGE_NAME velto)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velto developers")
set(CPACK_PACKAGE_CONTACT "${VELTO_CONTACT}")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELTO_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The control files (symbols, triggers) 0644 whatever the umask, as dpkg-deb wants them.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Each description's first line is its summary; short lines, as CPack keeps each line as it
# stands and makes an empty one " .".
set(about "\
Velto signs in to the Garmin Connect fitness service through its
single-sign-on pages, trades the service ticket for OAuth tokens, keeps
the session in garmin_session.json in the working directory and fetches
the most recent activities.")
set(CPACK_DEBIAN_VELTO_PACKAGE_NAME velto)
set(CPACK_DEBIAN_VELTO_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_VELTO_DESCRIPTION "\
command-line client that lists recent Garmin Connect activities
${about}

This command prints the five most recent: name, type, date, distance and
duration. It needs a Garmin Connect account, whose e-mail and password it
reads from a .env file, and the service's OAuth consumer credentials:
either the key and secret themselves or the https address of a document
that supplies them. Accounts that ask for a second factor (MFA) cannot
sign in yet.")
# TLS verification needs a trust store unless SSL_CERT_FILE or SSL_CERT_DIR names one.
set(CPACK_DEBIAN_VELTO_PACKAGE_RECOMMENDS ca-certificates)

set(CPACK_DEBIAN_VELTO_LIBRARY_PACKAGE_NAME ${VELTO_LIBRARY_PACKAGE})
set(CPACK_DEBIAN_VELTO_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_VELTO_LIBRARY_DESCRIPTION "\
Garmin Connect client library: sign-in, session and activities
${about}

This package holds the shared library, libvelto.so.${PROJECT_VERSION_MAJOR}.")
set(CPACK_DEBIAN_VELTO_LIBRARY_PACKAGE_RECOMMENDS ca-certificates)

set(CPACK_DEBIAN_VELTO_DEVELOPMENT_PACKAGE_NAME libvelto-dev)
set(CPACK_DEBIAN_VELTO_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_VELTO_DEVELOPMENT_DESCRIPTION "\
Garmin Connect client library: development files
${about}

This package holds what a C++23 program needs to build on the library:
the headers of <velto/...>, the CMake package (find_package(velto)) and
the pkg-config file (velto.pc).")
set(CPACK_DEBIAN_VELTO_DEVELOPMENT_PACKAGE_DEPENDS
    "${VELTO_LIBRARY_PACKAGE} (= ${PROJECT_VERSION})")

# The Depends of velto and libvelto0 come from dpkg-shlibdeps, and libvelto0's symbols and shlibs
# files from dpkg-gensymbols and the SONAME, all made by cmake/DebianPackage.cmake rather than by
# CPack: the libcurl minimum is a handle option, not a symbol, so only a build dependency can
# raise it, and CPack's shlibs file comes with maintainer scripts that call ldconfig.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/DebianPackage.cmake)
set(CPACK_VELTO_CHANGELOG ${PROJECT_SOURCE_DIR}/packaging/changelog)
get_target_property(velto_dir velto RUNTIME_OUTPUT_DIRECTORY)
set(CPACK_VELTO_BINARY ${velto_dir}/velto)
set(CPACK_VELTO_LIBRARY
    ${PROJECT_BINARY_DIR}/src/lib/libvelto.so.${PROJECT_VERSION})
set(CPACK_VELTO_LIBRARY_PACKAGE ${VELTO_LIBRARY_PACKAGE})
set(CPACK_VELTO_BUILD_DEPENDS "libcurl4-openssl-dev (>= ${VELTO_LIBCURL_MIN})")

include(CPack)
