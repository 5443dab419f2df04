# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Installation (binary, desktop entry, icons, AppStream metainfo) and the Debian package.
# With the weather service built too, one CPack run makes two packages: the program (component
# "gradwandler", every install rule without a component) and gradwandler-wetterdienst.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME gradwandler)

set(GRADWANDLER_APP_ID de.gradwandler.Gradwandler)

if(WIN32)
  # The Windows zip: one self-contained executable, the README with its Windows page, and the
  # licence texts of the program and of everything linked into it (gathered by
  # scripts/windows-sdk). The weather service is installed only by the installer (component
  # wetterdienst, not part of a plain install or the zip).
  set(GRADWANDLER_WINDOWS_LICENCES "" CACHE PATH
      "Folder with the licence texts of what is linked into the Windows executables")
  install(TARGETS gradwandler RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/windows.md DESTINATION docs)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/wetterdienst.md DESTINATION docs COMPONENT wetterdienst
          EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSES/GPL-3.0-or-later.txt DESTINATION licences
          RENAME Gradwandler-GPL-3.0-or-later.txt)
  if(GRADWANDLER_WINDOWS_LICENCES)
    install(DIRECTORY ${GRADWANDLER_WINDOWS_LICENCES}/ DESTINATION licences)
  endif()

  # The installer (target `installer`, build-windows/gradwandler-VERSION-setup.exe): both
  # programs staged by their install rules, then packed by NSIS.
  find_program(MAKENSIS_EXECUTABLE makensis)
  if(MAKENSIS_EXECUTABLE AND TARGET gradwandler-wetterdienst)
    set(stage ${PROJECT_BINARY_DIR}/installer-stage)
    set(setup ${PROJECT_BINARY_DIR}/gradwandler-${PROJECT_VERSION}-setup.exe)
    add_custom_command(OUTPUT ${setup}
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
      COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${stage} --strip
      COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${stage} --strip
              --component wetterdienst
      COMMAND ${MAKENSIS_EXECUTABLE} -V2 -DVERSION=${PROJECT_VERSION} -DSTAGE=${stage}
              -DSOURCE=${PROJECT_SOURCE_DIR} -DOUTFILE=${setup}
              ${PROJECT_SOURCE_DIR}/packaging/windows/gradwandler.nsi
      DEPENDS gradwandler gradwandler-wetterdienst
              ${PROJECT_SOURCE_DIR}/packaging/windows/gradwandler.nsi
              ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/windows.md
              ${PROJECT_SOURCE_DIR}/docs/wetterdienst.md
      VERBATIM)
    add_custom_target(installer DEPENDS ${setup})
  endif()

  set(CPACK_PACKAGE_NAME gradwandler)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_GENERATOR ZIP)
  set(CPACK_STRIP_FILES ON)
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

# What Debian wants beside a program: the machine-readable copyright file, the changelog and
# the manual pages, gzip -n so that every build makes the same package.
#   gradwandler_package_docs(COMPONENT PACKAGE COPYRIGHT MANPAGE...)
# where each MANPAGE is SOURCE:SECTION or SOURCE:SECTION:LANGUAGE.
function(gradwandler_package_docs component package copyright)
  set(out ${PROJECT_BINARY_DIR}/packaging/${package})
  set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${package})
  set(outputs ${out}/changelog.gz)
  set(commands COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/debian/changelog
               > ${out}/changelog.gz)
  set(sources ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)
  foreach(page IN LISTS ARGN)
    string(REPLACE ":" ";" parts ${page})
    list(GET parts 0 source)
    list(GET parts 1 section)
    list(LENGTH parts count)
    set(man_dir ${CMAKE_INSTALL_MANDIR})
    set(lang "")
    if(count GREATER 2)
      list(GET parts 2 lang)
      set(man_dir ${man_dir}/${lang})
    endif()
    get_filename_component(name ${source} NAME_WE)
    set(gz ${out}/man${lang}/${name}.${section}.gz)
    list(APPEND outputs ${gz})
    list(APPEND sources ${PROJECT_SOURCE_DIR}/${source})
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E make_directory ${out}/man${lang}
         COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/${source} > ${gz})
    install(FILES ${gz} DESTINATION ${man_dir}/man${section} COMPONENT ${component})
  endforeach()
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out} ${commands}
    DEPENDS ${sources} VERBATIM)
  add_custom_target(${package}_package_docs ALL DEPENDS ${outputs})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/${copyright} DESTINATION ${doc_dir}
          RENAME copyright COMPONENT ${component})
  install(FILES ${out}/changelog.gz DESTINATION ${doc_dir} COMPONENT ${component})
endfunction()

if(UNIX AND NOT APPLE)
  gradwandler_package_docs(gradwandler gradwandler copyright
                           docs/gradwandler.1:1 docs/gradwandler.de.1:1:de)
  if(TARGET gradwandler-wetterdienst)
    gradwandler_package_docs(wetterdienst gradwandler-wetterdienst wetterdienst.copyright
                             docs/gradwandler-wetterdienst.8:8)
    # The service's own page, where the README installed beside it (which the units'
    # Documentation= names) links to it.
    install(FILES ${PROJECT_SOURCE_DIR}/docs/wetterdienst.md
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/gradwandler-wetterdienst/docs
            COMPONENT wetterdienst)
  endif()
endif()

set(GRADWANDLER_PACKAGE_MAINTAINER "The Gradwandler developers <entwickler@gradwandler.de>"
    CACHE STRING "Maintainer of the Debian packages, as \"Name <address>\"")

# A program built to ask a site's own service (GRADWANDLER_WEATHER_HOST another machine, see
# docs/site-service.md) is not the ordinary package of its version, and must not pass for it:
# its version says so (1.2.0+site, which dpkg orders after 1.2.0, so that the ordinary package
# of the same version never replaces it), and it neither asks for nor recommends a service on
# the desktop. A host on this machine (localhost:8080) is still the ordinary build.
if(GRADWANDLER_WEATHER_HOST MATCHES "^(localhost|127\\.0\\.0\\.1|\\[::1\\])(:[0-9]+)?$")
  set(GRADWANDLER_SITE_BUILD OFF)
  set(GRADWANDLER_PACKAGE_VERSION ${PROJECT_VERSION})
  set(GRADWANDLER_WEATHER_SOURCE "the
weather service on this machine, gradwandler-wetterdienst, which this package
recommends.")
else()
  set(GRADWANDLER_SITE_BUILD ON)
  set(GRADWANDLER_PACKAGE_VERSION ${PROJECT_VERSION}+site)
  set(GRADWANDLER_WEATHER_SOURCE "the
site's weather service at ${GRADWANDLER_WEATHER_HOST}.")
endif()

set(CPACK_PACKAGE_NAME gradwandler)
set(CPACK_PACKAGE_VENDOR "The Gradwandler developers")
set(CPACK_PACKAGE_CONTACT "${GRADWANDLER_PACKAGE_MAINTAINER}")
# Each package's description is its synopsis line, then the extended description. (CPack puts
# CPACK_PACKAGE_DESCRIPTION_SUMMARY before every package's description, so it stays unset.)
set(GRADWANDLER_DESCRIPTION "temperature converter for Celsius, kelvin and other scales
Gradwandler shows one temperature in degrees Celsius, in kelvin and in a
second scale of your choice (Fahrenheit, Reaumur, Delisle, Romer or a scale
you define yourself), and when you change one of the three numbers the other
two follow at once. Three drawn thermometers show the same temperature on one
shared scale. A button fetches the current air temperature for a place from ${GRADWANDLER_WEATHER_SOURCE}
The user interface is in German.")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${GRADWANDLER_DESCRIPTION}")
set(CPACK_DEBIAN_GRADWANDLER_DESCRIPTION "${GRADWANDLER_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${GRADWANDLER_PACKAGE_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY Gradwandler)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # Qt, curl and the C++ runtime, as the binary links them
# libcurl is loaded when the first weather query runs, so the binary does not name it; Qt's own
# texts (context menus, standard buttons) come in German from Debian's Qt 6 translations.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libcurl4 (>= 7.62), qt6-translations-l10n")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

if(TARGET gradwandler-wetterdienst)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL gradwandler wetterdienst)
  set(CPACK_DEBIAN_GRADWANDLER_PACKAGE_NAME gradwandler)
  set(CPACK_DEBIAN_WETTERDIENST_PACKAGE_NAME gradwandler-wetterdienst)
  # The button asks localhost: installing the program brings the service that answers there,
  # unless recommendations are switched off. A site's build asks the site's service instead.
  # qt6-wayland: on a Wayland desktop without Xwayland, the window still comes up.
  if(GRADWANDLER_SITE_BUILD)
    set(CPACK_DEBIAN_GRADWANDLER_PACKAGE_RECOMMENDS "qt6-wayland")
  else()
    set(CPACK_DEBIAN_GRADWANDLER_PACKAGE_RECOMMENDS "gradwandler-wetterdienst, qt6-wayland")
  endif()
  set(CPACK_DEBIAN_WETTERDIENST_DESCRIPTION
      "weather service for Gradwandler's current-temperature button
gradwandler-wetterdienst answers the weather query of the Gradwandler
temperature converter with the current air temperature at the position it
is asked for, fetched from Open-Meteo (weather data by Open-Meteo.com,
CC BY 4.0), which needs no key. systemd listens on port 80 of the loopback
addresses and starts the service on the first connection; it runs without
privileges, ends again when idle, keeps answers for a while and limits how
much each client may ask. Beside a local web server it leaves port 80 to
that server and listens on a loopback port of its own, for the web server to
pass the request on (snippets for nginx and Apache are included).")
  set(CPACK_DEBIAN_WETTERDIENST_PACKAGE_SECTION net)
  # https to Open-Meteo needs the CA certificates; leaving a resolver thread behind on a time-out
  # (CURLOPT_QUICK_EXIT) needs libcurl 7.87. shlibdeps adds the libraries the binary links.
  set(CPACK_DEBIAN_WETTERDIENST_PACKAGE_DEPENDS "ca-certificates, libcurl4 (>= 7.87)")
  # A site's service on several machines shares a Redis (hiredis, which shlibdeps adds) behind
  # a load balancer (docs/site-service.md); one machine needs neither.
  set(CPACK_DEBIAN_WETTERDIENST_PACKAGE_SUGGESTS "redis-server, haproxy")
  # The reverse-proxy snippets and the units' settings under /etc are the administrator's to
  # change: conffiles, which dpkg keeps as edited across upgrades. CPack marks none by itself.
  set(wetterdienst_conffiles ${PROJECT_BINARY_DIR}/packaging/gradwandler-wetterdienst/conffiles)
  file(WRITE ${wetterdienst_conffiles}
       "/etc/apache2/conf-available/gradwandler-wetterdienst.conf\n"
       "/etc/default/gradwandler-wetterdienst\n"
       "/etc/nginx/snippets/gradwandler-wetterdienst.conf\n")
  set(CPACK_DEBIAN_WETTERDIENST_PACKAGE_CONTROL_EXTRA
      ${PROJECT_SOURCE_DIR}/packaging/systemd/postinst
      ${PROJECT_SOURCE_DIR}/packaging/systemd/prerm
      ${PROJECT_SOURCE_DIR}/packaging/systemd/postrm
      ${PROJECT_SOURCE_DIR}/packaging/systemd/triggers
      ${wetterdienst_conffiles})
  set(CPACK_DEBIAN_WETTERDIENST_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()
include(CPack)
