# Installing and packaging: `cmake --install` puts velto in bin and its gzipped manual page in
# share/man/man1; `cpack -G DEB` in the build directory makes velto_<version>_<arch>.deb from the
# same install rules, and adds the Debian-format copyright file and changelog in share/doc/velto
# (scripts/package makes it from a Release or RelWithDebInfo build, scripts/check-package checks
# it). A Debian package built from the source writes those two itself, from its debian/ folder.
# `make install` builds first; the package step builds what the package holds, velto and
# velto_docs, by naming them (scripts/package), and no test or benchmark.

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

install(FILES ${doc_out}/velto.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${doc_out}/copyright ${doc_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT debian_docs EXCLUDE_FROM_ALL)
# A stripped install (cpack, `cmake --install --strip`) also drops the compiler's notes, as
# Debian's own strip step does.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:velto>\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velto)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velto developers")
set(CPACK_PACKAGE_CONTACT "${VELTO_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "command-line client that lists recent Garmin Connect activities")
# Short lines: CPack keeps each line as it stands, and an empty one becomes " .".
set(CPACK_PACKAGE_DESCRIPTION "\
Velto signs in to the Garmin Connect fitness service through its
single-sign-on pages, trades the service ticket for OAuth tokens, keeps
the session in garmin_session.json in the working directory and prints
the five most recent activities: name, type, date, distance and duration.

It needs a Garmin Connect account, whose e-mail and password it reads
from a .env file, and the service's OAuth consumer credentials: either
the key and secret themselves or the https address of a document that
supplies them. Accounts that ask for a second factor (MFA) cannot sign
in yet.")
set(CPACK_STRIP_FILES ON)
# What `cmake --install` installs, and the Debian-format docs.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};velto;ALL;/"
                                 "${PROJECT_BINARY_DIR};velto;debian_docs;/")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
# The command's own files alone: libvelto and its development files are not in this package.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/")

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELTO_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends comes from dpkg-shlibdeps, run by cmake/DebianPackage.cmake rather than by CPack: the
# libcurl minimum is a handle option, not a symbol, so only a build dependency can raise it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/DebianPackage.cmake)
set(CPACK_VELTO_CHANGELOG ${PROJECT_SOURCE_DIR}/packaging/changelog)
get_target_property(velto_dir velto RUNTIME_OUTPUT_DIRECTORY)
set(CPACK_VELTO_BINARY ${velto_dir}/velto)
set(CPACK_VELTO_BUILD_DEPENDS "libcurl4-openssl-dev (>= ${VELTO_LIBCURL_MIN})")
# TLS verification needs a trust store unless SSL_CERT_FILE or SSL_CERT_DIR names one.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ca-certificates)

include(CPack)
