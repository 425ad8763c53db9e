# The Debian package: `cpack -G DEB` in the build folder, from what `cmake --install` installs.
set(CPACK_PACKAGE_NAME zebri93)
set(CPACK_PACKAGE_VENDOR "ZEBRI93")
set(CPACK_PACKAGE_CONTACT "ZEBRI93 maintainers <zebri93@localhost>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "German payroll calculator for the tax year 1993")
set(CPACK_PACKAGE_DESCRIPTION
    "A full-screen, keyboard-driven calculator of German wage tax, church tax, social insurance and net wage of 1993, with the batch calculator lohn93.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY zebri93)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the programs link, found by dpkg-shlibdeps; beside them what the manual
# viewer runs (iconv) and the font of prn2pdf.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc-bin, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "less")
set(CPACK_GENERATOR DEB)
include(CPack)
