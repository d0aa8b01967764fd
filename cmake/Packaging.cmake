# Installing and packaging: `cmake --install` puts velto in bin and its manual page in
# share/man/man1; `cpack -G DEB` in the build directory makes velto_<version>_<arch>.deb from
# the same install rules (scripts/check-package builds and checks it).
include(GNUInstallDirs)

install(FILES ${PROJECT_SOURCE_DIR}/docs/velto.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velto)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velto developers")
set(CPACK_PACKAGE_CONTACT "Velto developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "command-line client that signs in to Garmin Connect and lists recent activities")
set(CPACK_PACKAGE_DESCRIPTION
    "Run in a folder with a .env, velto signs in through the service's single-sign-on pages, \
keeps the session in garmin_session.json and prints the five most recent activities.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Velto developers")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The runtime dependencies come from the libraries the binary links (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# TLS verification needs a trust store unless SSL_CERT_FILE or SSL_CERT_DIR names one.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ca-certificates)

include(CPack)
