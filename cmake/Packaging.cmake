# `make package` (cpack in a build directory): a Debian package of what cmake/Install.cmake
# installs, under /usr, with the Debian documentation files lintian asks for.
include(GNUInstallDirs)

# Every package carries its copyright file and its changelog; the changelog is compressed
# without a time stamp, as dpkg's own tools would do it.
add_custom_command(OUTPUT "${PROJECT_BINARY_DIR}/packaging/changelog.gz"
  COMMAND ${CMAKE_COMMAND} -E copy "${PROJECT_SOURCE_DIR}/packaging/changelog"
    "${PROJECT_BINARY_DIR}/packaging/changelog"
  COMMAND gzip -9nf "${PROJECT_BINARY_DIR}/packaging/changelog"
  DEPENDS "${PROJECT_SOURCE_DIR}/packaging/changelog"
  VERBATIM)
add_custom_target(package-docs ALL DEPENDS "${PROJECT_BINARY_DIR}/packaging/changelog.gz")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/copyright"
  "${PROJECT_BINARY_DIR}/packaging/changelog.gz"
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME digital-scanner)
set(CPACK_PACKAGE_VENDOR Kelvora)
set(CPACK_PACKAGE_CONTACT "Kelvora <packaging@kelvora.net>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "document camera program with text recognition
The window 数码扫描仪 shows the live picture of a USB document camera in
colour or black-and-white and takes photographs of the page laid under it,
each written as a JPEG still into one capture folder. The pictures of the
current run sit in a thumbnail strip, where they can be previewed, turned,
imported and exported.
.
The text of a picture is read by tesseract in Simplified Chinese,
Traditional Chinese or English.")

# dpkg-shlibdeps adds the libraries the executable links, with the versions it needs.
# What the program loads or starts at run time it cannot see (Qt's platform and SVG
# plugins, the camera pipeline's elements, the recognition program and its language data,
# the fonts), so the project's list of packages names it, together with the libraries, so
# the package asks for them even in a build whose executable does not link one yet.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
execute_process(COMMAND "${PROJECT_SOURCE_DIR}/scripts/debian-packages-of" depends
  OUTPUT_VARIABLE runtime_packages OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" runtime_packages "${runtime_packages}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/scripts/debian-packages")
list(JOIN runtime_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)

include(CPack)
