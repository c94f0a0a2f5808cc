# One CTest entry per GoogleTest test suite of a test binary, found when
# CTest starts: the binary lists its tests (--gtest_list_tests) and every
# suite becomes the entry "<prefix>.<suite>", which runs that suite's tests
# in one process.  A suite added in any source file is picked up without a
# list kept by hand; the listing is read again only when the binary changed.
#
#   add_test_suites(unit_tests PREFIX unit LABELS unit TIMEOUT 300)

set(_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/TestSuitesList.cmake)

function(add_test_suites target)
  cmake_parse_arguments(ARG "" "PREFIX;TIMEOUT" "LABELS" ${ARGN})
  if(NOT ARG_PREFIX)
    set(ARG_PREFIX ${target})
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(TEST_SUITES_EXE \"$<TARGET_FILE:${target}>\")
set(TEST_SUITES_PREFIX \"${ARG_PREFIX}\")
set(TEST_SUITES_LABELS \"${ARG_LABELS}\")
set(TEST_SUITES_TIMEOUT \"${ARG_TIMEOUT}\")
set(TEST_SUITES_LIST_FILE \"${list_file}\")
set(TEST_SUITES_CMAKE \"${CMAKE_COMMAND}\")
set(TEST_SUITES_WORKING_DIR \"${CMAKE_CURRENT_BINARY_DIR}\")
include(\"${_TEST_SUITES_SCRIPT}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
