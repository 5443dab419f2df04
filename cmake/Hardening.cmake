# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# The optimised native builds, from which the Debian packages are made, get the flags Debian
# builds its own packages with: dpkg-buildflags' with every hardening feature (the stack
# protector, _FORTIFY_SOURCE, full RELRO with immediate binding). Debian's compiler makes
# position-independent executables by itself (and Qt's code must be position-independent
# anyway); tests/hardening_test.py checks all of it in what was built. The service reads what
# any local program or the network sends it, and the program what the service answers: a stack smash or an overflowed buffer ends the process instead of
# running what came with it. Sanitizer, fuzz and debug builds keep their own flags (fortify needs
# optimisation, and the sanitizers do that checking themselves); the Windows build sets its own.
option(GRADWANDLER_HARDENING "Build optimised native builds with Debian's hardening flags" ON)

if(GRADWANDLER_HARDENING AND NOT CMAKE_CROSSCOMPILING AND NOT GRADWANDLER_FUZZ
   AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  # Debian 12's flags, for a machine without dpkg-dev; dpkg-buildflags' own win where it is.
  set(hardening_cppflags "-Wdate-time -D_FORTIFY_SOURCE=2")
  set(hardening_cxxflags "-fstack-protector-strong -Wformat -Werror=format-security")
  set(hardening_ldflags "-Wl,-z,relro -Wl,-z,now")
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  if(DPKG_BUILDFLAGS)
    foreach(kind IN ITEMS CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${DPKG_BUILDFLAGS} --get ${kind}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
      if(NOT failed)
        string(TOLOWER "${kind}" name)
        set(hardening_${name} "${flags}")
      endif()
    endforeach()
  endif()
  separate_arguments(hardening_cppflags UNIX_COMMAND "${hardening_cppflags}")
  separate_arguments(hardening_cxxflags UNIX_COMMAND "${hardening_cxxflags}")
  separate_arguments(hardening_ldflags UNIX_COMMAND "${hardening_ldflags}")
  # The build type says how much to optimise and how much debug information to keep; file
  # prefix maps would change the paths that tests find their data by.
  list(FILTER hardening_cxxflags EXCLUDE
       REGEX "^-(O[0-9s]?|g[0-9]?|ffile-prefix-map=.*|fdebug-prefix-map=.*)$")
  add_compile_options(${hardening_cppflags} ${hardening_cxxflags})
  add_link_options(${hardening_ldflags})
  set(GRADWANDLER_HARDENED ON)
  message(STATUS "Hardening: ${hardening_cppflags} ${hardening_cxxflags} ${hardening_ldflags}")
endif()
