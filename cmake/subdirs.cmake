# NW_SKIP_DIRS: folders to leave out of this build tree (a semicolon list), for working
# beside unfinished folders.
function(nw_add_subdirs dir)
  if(dir IN_LIST NW_SKIP_DIRS)
    return()
  endif()
  if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
    set_property(GLOBAL APPEND PROPERTY NW_ADDED_DIRS ${CMAKE_SOURCE_DIR}/${dir})
  endif()
endfunction()

function(nw_add_subdirs_glob parent)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${parent}/*)
  list(SORT children)
  foreach(child ${children})
    nw_add_subdirs(${child})
  endforeach()
endfunction()

# nw_test(NAME SOURCES sources... LIBS libs... [LIST_AT_TEST]): one GoogleTest binary for a
# folder, run by ctest as one test per suite (cmake/gtest_suites.cmake lists them each time
# the tests run, so suites made from data files are always current). LIST_AT_TEST is kept
# for folders whose cases come from data files.
function(nw_test name)
  cmake_parse_arguments(T "LIST_AT_TEST" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  # GoogleTest and the standard headers the tests use most, parsed once per binary.
  if(NW_TEST_PCH)
    target_precompile_headers(${name} PRIVATE ${NW_TEST_PCH})
  endif()
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(NW_TEST_BINARY \"$<TARGET_FILE:${name}>\")
set(NW_TEST_NAME \"${name}\")
set(NW_TEST_DIR \"${CMAKE_CURRENT_BINARY_DIR}\")
include(\"${CMAKE_SOURCE_DIR}/cmake/gtest_suites.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
