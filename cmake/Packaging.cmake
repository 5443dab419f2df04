# Installation (binary, desktop entry, icons, AppStream metainfo) and the Debian package.
# With the weather service built too, one CPack run makes two packages: the program (component
# "gradwandler", every install rule without a component) and gradwandler-wetterdienst.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME gradwandler)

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

if(TARGET gradwandler-wetterdienst)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL gradwandler wetterdienst)
  set(CPACK_DEBIAN_GRADWANDLER_PACKAGE_NAME gradwandler)
  set(CPACK_DEBIAN_WETTERDIENST_PACKAGE_NAME gradwandler-wetterdienst)
  # CPack 3.25 puts CPACK_PACKAGE_DESCRIPTION_SUMMARY before this as the synopsis line.
  set(CPACK_DEBIAN_WETTERDIENST_DESCRIPTION
      "Weather service for Gradwandler's temperature button
Answers Gradwandler's current-temperature query with the air temperature from Open-Meteo
(weather data by Open-Meteo.com, CC BY 4.0). Socket-activated by systemd on port 80.")
  set(CPACK_DEBIAN_WETTERDIENST_PACKAGE_SECTION net)
  # https to Open-Meteo needs the CA certificates; the string form of the protocol option needs
  # libcurl 7.85. shlibdeps adds the libraries the binary links.
  set(CPACK_DEBIAN_WETTERDIENST_PACKAGE_DEPENDS "ca-certificates, libcurl4 (>= 7.85)")
  set(CPACK_DEBIAN_WETTERDIENST_PACKAGE_CONTROL_EXTRA
      ${PROJECT_SOURCE_DIR}/src/wetterdienst/systemd/postinst
      ${PROJECT_SOURCE_DIR}/src/wetterdienst/systemd/prerm
      ${PROJECT_SOURCE_DIR}/src/wetterdienst/systemd/postrm)
  set(CPACK_DEBIAN_WETTERDIENST_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()
include(CPack)
