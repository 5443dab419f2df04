# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Installation (binary, desktop entry, icons, AppStream metainfo) and the Debian package.
include(GNUInstallDirs)

set(GRADWANDLER_APP_ID de.gradwandler.Gradwandler)

if(WIN32)
  # The Windows zip: one self-contained executable, the README, and the licence texts of the
  # program and of everything linked into it (gathered by scripts/windows-sdk).
  set(GRADWANDLER_WINDOWS_LICENCES "" CACHE PATH
      "Folder with the licence texts of what is linked into the Windows executable")
  install(TARGETS gradwandler RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSES/GPL-3.0-or-later.txt DESTINATION licences
          RENAME Gradwandler-GPL-3.0-or-later.txt)
  if(GRADWANDLER_WINDOWS_LICENCES)
    install(DIRECTORY ${GRADWANDLER_WINDOWS_LICENCES}/ DESTINATION licences)
  endif()
  set(CPACK_PACKAGE_NAME gradwandler)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME gradwandler-${PROJECT_VERSION}-windows-x86_64)
  include(CPack)
  return()
endif()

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

# What Debian wants beside the program: the machine-readable copyright file, the changelog
# (gzip -n, so the package is the same from every build) and the German manual page.
if(UNIX AND NOT APPLE)
  set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/gradwandler)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright DESTINATION ${doc_dir})
  set(gzipped ${PROJECT_BINARY_DIR}/packaging)
  add_custom_command(
    OUTPUT ${gzipped}/changelog.gz ${gzipped}/man/gradwandler.1.gz ${gzipped}/de/gradwandler.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${gzipped}/man ${gzipped}/de
    COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/debian/changelog > ${gzipped}/changelog.gz
    COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/docs/gradwandler.1 > ${gzipped}/man/gradwandler.1.gz
    COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/docs/gradwandler.de.1 > ${gzipped}/de/gradwandler.1.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog ${PROJECT_SOURCE_DIR}/docs/gradwandler.1
            ${PROJECT_SOURCE_DIR}/docs/gradwandler.de.1
    VERBATIM)
  add_custom_target(gradwandler_package_docs ALL
    DEPENDS ${gzipped}/changelog.gz ${gzipped}/man/gradwandler.1.gz ${gzipped}/de/gradwandler.1.gz)
  install(FILES ${gzipped}/changelog.gz DESTINATION ${doc_dir})
  install(FILES ${gzipped}/man/gradwandler.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${gzipped}/de/gradwandler.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/de/man1)
endif()

set(GRADWANDLER_PACKAGE_MAINTAINER "The Gradwandler developers <entwickler@gradwandler.de>"
    CACHE STRING "Maintainer of the Debian packages, as \"Name <address>\"")

set(CPACK_PACKAGE_NAME gradwandler)
set(CPACK_PACKAGE_VENDOR "The Gradwandler developers")
set(CPACK_PACKAGE_CONTACT "${GRADWANDLER_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "temperature converter for Celsius, kelvin and other scales")
set(CPACK_PACKAGE_DESCRIPTION "Gradwandler shows one temperature in degrees Celsius, in kelvin and in a
second scale of your choice (Fahrenheit, Reaumur, Delisle, Romer or a scale
you define yourself), and when you change one of the three numbers the other
two follow at once. Three drawn thermometers show the same temperature on one
shared scale. A button fetches the current air temperature for a place from a
weather service. The user interface is in German.")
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
