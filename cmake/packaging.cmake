# make package: a Debian package (CPack) of what make install puts under
# /usr: the three programs, the manual, the manual pages and completion, the
# desktop entry, file types, icon and AppStream metainfo. The dependencies
# come from dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VENDOR "Halvard Meter")
set(CPACK_PACKAGE_CONTACT "Halvard Meter")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "programming tool for Pellion.net blend controllers")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Corvane keeps a blend controller's configuration in a data file and reads it from and writes it to the "
  "controller over a serial line or TCP/IP; corvane-cli does the same from scripts, and pellion-sim is a "
  "simulated controller for tests and demonstrations.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded as a plugin, so not seen by shlibdeps: the SVG image format of the icons.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
# pellion-sim's FTP side is a Python server; the programs run without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3, python3-pyftpdlib")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
