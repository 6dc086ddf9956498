# `cmake --install` lays the program out as Linux desktops expect it: the executable in
# bin, a desktop entry and AppStream metainfo named by the reverse-DNS id, the icon in the
# hicolor theme at 16, 48 and scalable sizes, and a manual page.
# Included at the end of the top-level CMakeLists.txt, so app/ has defined its target.
include(GNUInstallDirs)

set(SCANNER_APP_ID net.kelvora.DigitalScanner)
set(SCANNER_ICON_SVG "${PROJECT_SOURCE_DIR}/res/icons/128.svg" CACHE FILEPATH
  "The program's icon artwork (an SVG on a 16 x 16 grid)")
set(packaging_src "${PROJECT_SOURCE_DIR}/packaging")
set(packaging_out "${PROJECT_BINARY_DIR}/packaging")

# Directories the install creates itself get the usual 755 whatever the umask, as
# lintian demands of a package.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(TARGET digital-scanner)
  install(TARGETS digital-scanner RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
else()
  message(WARNING "There is no digital-scanner target: the install lacks the program.")
endif()

install(FILES "${packaging_src}/${SCANNER_APP_ID}.desktop"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${packaging_src}/${SCANNER_APP_ID}.metainfo.xml"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon: the SVG as the scalable one, and PNGs rendered from it for the fixed sizes,
# which some panels and menus still use.
set(icon_dir ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
if(EXISTS "${SCANNER_ICON_SVG}")
  install(FILES "${SCANNER_ICON_SVG}" DESTINATION ${icon_dir}/scalable/apps
    RENAME ${SCANNER_APP_ID}.svg)

  # The resources draw their icons with it too, and may have made it first.
  if(NOT TARGET render-icon)
    add_executable(render-icon "${packaging_src}/render-icon.cpp")
    target_link_libraries(render-icon PRIVATE Qt6::Svg Qt6::Gui)
  endif()
  set(icon_pngs "")
  foreach(size 16 48)
    set(png "${packaging_out}/icons/${size}/${SCANNER_APP_ID}.png")
    add_custom_command(OUTPUT "${png}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${packaging_out}/icons/${size}"
      COMMAND render-icon "${SCANNER_ICON_SVG}" ${size} "${png}"
      DEPENDS render-icon "${SCANNER_ICON_SVG}"
      COMMENT "Rendering the ${size} x ${size} icon"
      VERBATIM)
    list(APPEND icon_pngs "${png}")
    install(FILES "${png}" DESTINATION ${icon_dir}/${size}x${size}/apps)
  endforeach()
else()
  message(WARNING "No icon at ${SCANNER_ICON_SVG}: the install lacks the program's icon.")
endif()

# The manual page, compressed without a time stamp so that rebuilds give the same bytes.
configure_file("${packaging_src}/digital-scanner.1.in" "${packaging_out}/digital-scanner.1" @ONLY)
add_custom_command(OUTPUT "${packaging_out}/digital-scanner.1.gz"
  COMMAND gzip -9nkf "${packaging_out}/digital-scanner.1"
  DEPENDS "${packaging_out}/digital-scanner.1"
  VERBATIM)
install(FILES "${packaging_out}/digital-scanner.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

add_custom_target(desktop-files ALL DEPENDS ${icon_pngs} "${packaging_out}/digital-scanner.1.gz")
