# The Debian package: cpack -G DEB in the build directory.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mirvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "mirvel developers <mirvel@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "mirvel developers <mirvel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "catalogue of saved packet-radio texts, and its query tool")
set(CPACK_PACKAGE_DESCRIPTION "mirvel keeps a catalogue of the texts that radio amateurs save from
packet-radio connections: mailbox messages, JAS satellite mailbox listings
and DX-cluster messages, on numbered diskettes or in directories. One run
reads the first two lines of every file of one diskette or directory and
appends one fixed-column line per recognised text to a DOS text catalogue.
.
mirvel-find reads that catalogue and answers which disk holds a text: by
words, sender, addressee, route, subject, file name, kind, date or disk, as
a table or as TSV, CSV or JSON Lines, with per-disk summaries and the texts
kept on more than one disk.")
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A cross build's package is for its target (the toolchain files name it).
if(MIRVEL_DEBIAN_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${MIRVEL_DEBIAN_ARCH})
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build.*/;/\\\\.git/")

# Debian wants the manual page compressed and a copyright and changelog in
# the package's documentation directory; the staged install is completed so
# before it is packed.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian-prebuild.cmake)
set(MIRVEL_PACKAGING_DIR ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/mirvel-cpack-options.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "set(MIRVEL_PACKAGING_DIR \"${MIRVEL_PACKAGING_DIR}\")\n")
include(CPack)
