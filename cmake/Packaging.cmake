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
# What the program loads or starts at run time it cannot see, so that is named here: Qt's
# platform and SVG plugins, the GStreamer elements of the camera pipeline, the recognition
# program (/usr/bin/tesseract) with its language data, the fonts of the Chinese texts.
# The libraries are named as well, so the package asks for them even in a build whose
# executable does not link one of them yet.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(runtime_packages
  libqt6widgets6 libqt6svg6 qt6-qpa-plugins
  libgstreamer1.0-0 gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  libjpeg62-turbo libopencv-imgcodecs406
  tesseract-ocr tesseract-ocr-eng tesseract-ocr-chi-sim tesseract-ocr-chi-tra
  fonts-noto-cjk)
list(JOIN runtime_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)

include(CPack)
