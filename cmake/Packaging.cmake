# Installation (binary, desktop entry, icons, AppStream metainfo) and the Debian package.
include(GNUInstallDirs)

set(GRADWANDLER_APP_ID de.gradwandler.Gradwandler)

install(TARGETS gradwandler RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(UNIX AND NOT APPLE)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/${GRADWANDLER_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/${GRADWANDLER_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/gradwandler.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps
          RENAME ${GRADWANDLER_APP_ID}.png)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/gradwandler.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          RENAME ${GRADWANDLER_APP_ID}.svg)
endif()

set(CPACK_PACKAGE_NAME gradwandler)
set(CPACK_PACKAGE_VENDOR "The Gradwandler developers")
set(CPACK_PACKAGE_CONTACT "The Gradwandler developers <gradwandler@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Temperature converter for Celsius, kelvin and other scales, with thermometers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY Gradwandler)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # Qt, curl and the C++ runtime, as the binary links them
# libcurl is loaded when the first weather query runs, so the binary does not name it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libcurl4 (>= 7.62)")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
