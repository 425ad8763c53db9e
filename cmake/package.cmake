# The Debian package: `cpack -G DEB` in the build folder, from what `cmake --install --strip`
# installs. Its timestamps are those of the sources (SOURCE_DATE_EPOCH, see source_date.cmake),
# so two packages of the same commit are the same bytes.
set(CPACK_PACKAGE_VENDOR "ZEBRI93")
set(CPACK_PACKAGE_CONTACT "${ZEBRI_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "German payroll calculator for the tax year 1993")
# The summary line comes first by itself; the text below it is wrapped as Debian wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A full-screen, keyboard-driven calculator of German wage tax, church tax,
social insurance and net wage of 1993 for Linux terminals, with its
installer, the batch calculator lohn93 and prn2pdf, which turns the
calculator's printouts into PDF.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY zebri93)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the programs link, found by dpkg-shlibdeps, and the font of prn2pdf; what
# the manual viewer runs (iconv, tr, date) is essential.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "less")
set(CPACK_GENERATOR DEB)
# cpack run later, without SOURCE_DATE_EPOCH of its own, takes the one of the configure step.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackSourceDate.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE}
     "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n  set(ENV{SOURCE_DATE_EPOCH} ${ZEBRI_SOURCE_DATE_EPOCH})\nendif()\n")
include(CPack)
