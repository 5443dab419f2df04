# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Run after a GoogleTest executable is linked (cmake -P): lists its test suites and writes one
# ctest test per suite into OUTPUT, each running the executable on that suite alone (or, with
# WHOLE, one test running them all).
#
#   EXECUTABLE   the test executable
#   OUTPUT       the file ctest includes (see gradwandler_gtest in tests/CMakeLists.txt)
#   PREFIX       put before each suite's name ("weather.")
#   PROPERTIES   the suites' test properties, as `set_tests_properties` text
#   CASE_TIMEOUT a time-out in seconds for one case, or empty: a suite gets it once per case
#   WHOLE        if set, the name of one test for all suites instead: it gets CASE_TIMEOUT
#                once per case of them all, and no less than the 600 s of an executable that
#                cannot be listed
#
# One process per suite rather than per case: starting a test executable (with its Qt
# application, fonts and window where it has them) costs more than most of its cases.

execute_process(
  COMMAND "${EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE status
  TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} --gtest_list_tests failed (${status}):\n${errors}${listing}")
endif()

# A suite whose every case skipped itself (GTEST_SKIP): nothing passed, and the summary ends with
# the list of the skipped. A failure lists the failed after them, and fails the test whatever
# else was skipped: ctest takes a match of this for a skip even when the executable failed.
set(skipped "\\[  PASSED  \\] 0 tests\\.\n(\\[  SKIPPED \\] [^\n]*\n)+$")

set(script "")
set(suite "")
set(cases 0)
set(all_cases 0)
string(REPLACE "\n" ";" lines "${listing}")
# One more, empty line ends the last suite.
list(APPEND lines "")
foreach(line IN LISTS lines)
  # A suite is a line "Suite." or "Prefix/Suite.  # TypeParam = ..."; its cases are indented.
  if(line MATCHES "^  ")
    math(EXPR cases "${cases} + 1")
    continue()
  endif()
  math(EXPR all_cases "${all_cases} + ${cases}")
  if(NOT suite STREQUAL "" AND cases GREATER 0 AND NOT WHOLE)
    set(name "${PREFIX}${suite}")
    string(APPEND script
      "add_test([==[${name}]==] [==[${EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]"
      " SKIP_REGULAR_EXPRESSION [==[${skipped}]==] ${PROPERTIES}")
    if(CASE_TIMEOUT)
      math(EXPR timeout "${CASE_TIMEOUT} * ${cases}")
      string(APPEND script " TIMEOUT ${timeout}")
    endif()
    string(APPEND script ")\n")
  endif()
  set(cases 0)
  set(suite "")
  if(line MATCHES "^([^ #]+)\\.")
    set(suite "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(WHOLE)
  math(EXPR timeout "${CASE_TIMEOUT} * ${all_cases}")
  if(timeout LESS 600)
    set(timeout 600)
  endif()
  string(CONCAT script
    "add_test([==[${WHOLE}]==] [==[${EXECUTABLE}]==])\n"
    "set_tests_properties([==[${WHOLE}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]"
    " ${PROPERTIES} TIMEOUT ${timeout})\n")
endif()
file(WRITE "${OUTPUT}" "${script}")
