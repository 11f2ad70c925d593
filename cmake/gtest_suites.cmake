# Run by ctest (from the include file nw_test writes): one test per GoogleTest suite of a
# binary, named BINARY.SUITE, that runs every case of the suite in one process, so a suite's
# shared fixture (one sample registry, say) is built once rather than once per case.
# In: NW_TEST_BINARY (path), NW_TEST_NAME (binary's name), NW_TEST_DIR (working directory).
if(NOT EXISTS "${NW_TEST_BINARY}")
  add_test("${NW_TEST_NAME}_NOT_BUILT" "${NW_TEST_NAME}_NOT_BUILT")
  return()
endif()
execute_process(COMMAND "${NW_TEST_BINARY}" --gtest_list_tests WORKING_DIRECTORY "${NW_TEST_DIR}"
                OUTPUT_VARIABLE listing ERROR_VARIABLE listing_errors RESULT_VARIABLE listed TIMEOUT 60)
if(NOT listed EQUAL 0)
  # A binary that cannot list its cases fails as a test, with its output.
  add_test("${NW_TEST_NAME}.list" "${NW_TEST_BINARY}" --gtest_list_tests)
  set_tests_properties("${NW_TEST_NAME}.list" PROPERTIES WORKING_DIRECTORY "${NW_TEST_DIR}")
  return()
endif()
# Suite lines start in the first column ("Suite." or "Prefix/Suite.  # TypeParam = ...");
# case lines are indented.
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    add_test("${NW_TEST_NAME}.${suite}" "${NW_TEST_BINARY}" "--gtest_filter=${suite}.*")
    set_tests_properties("${NW_TEST_NAME}.${suite}" PROPERTIES WORKING_DIRECTORY "${NW_TEST_DIR}")
  endif()
endforeach()
