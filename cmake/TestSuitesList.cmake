# Run by CTest when it starts (see TestSuites.cmake): lists the suites of
# TEST_SUITES_EXE, once per build of it, and declares one entry per suite.
if(NOT EXISTS "${TEST_SUITES_LIST_FILE}" OR "${TEST_SUITES_EXE}" IS_NEWER_THAN "${TEST_SUITES_LIST_FILE}")
  set(entries "")
  if(EXISTS "${TEST_SUITES_EXE}")
    execute_process(COMMAND "${TEST_SUITES_EXE}" --gtest_list_tests
                    WORKING_DIRECTORY "${TEST_SUITES_WORKING_DIR}"
                    OUTPUT_VARIABLE listing RESULT_VARIABLE listed TIMEOUT 120)
  else()
    set(listed "not built")
  endif()
  if(listed EQUAL 0)
    string(REPLACE ";" "\\;" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    foreach(line IN LISTS lines)
      # A suite's line starts in the first column: "Suite." or
      # "Instance/Suite.  # TypeParam = ..."; its tests are indented.
      if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
        set(suite "${CMAKE_MATCH_1}")
        set(name "${TEST_SUITES_PREFIX}.${suite}")
        string(APPEND entries
          "add_test([=[${name}]=] [=[${TEST_SUITES_EXE}]=] [=[--gtest_filter=${suite}.*]=] --gtest_brief=1)\n"
          "set_tests_properties([=[${name}]=] PROPERTIES LABELS [=[${TEST_SUITES_LABELS}]=] "
          "TIMEOUT ${TEST_SUITES_TIMEOUT} WORKING_DIRECTORY [=[${TEST_SUITES_WORKING_DIR}]=])\n")
      endif()
    endforeach()
  endif()
  if(entries STREQUAL "")
    # The binary is missing, does not start or has no suite: one entry that
    # fails and shows why, never a run that passes on no test.
    set(name "${TEST_SUITES_PREFIX}.listing")
    if(listed EQUAL 0)
      set(command "[=[${TEST_SUITES_CMAKE}]=] -E false")
    else()
      set(command "[=[${TEST_SUITES_EXE}]=] --gtest_list_tests")
    endif()
    string(APPEND entries
      "add_test([=[${name}]=] ${command})\n"
      "set_tests_properties([=[${name}]=] PROPERTIES LABELS [=[${TEST_SUITES_LABELS}]=])\n")
    # Listed again on the next run.
    file(REMOVE "${TEST_SUITES_LIST_FILE}")
    cmake_language(EVAL CODE "${entries}")
    return()
  endif()
  file(WRITE "${TEST_SUITES_LIST_FILE}" "${entries}")
endif()
include("${TEST_SUITES_LIST_FILE}")
