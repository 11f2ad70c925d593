# NW_SKIP_DIRS: folders to leave out of this build tree (a semicolon list), for working
# beside unfinished folders.
function(nw_add_subdirs dir)
  if(dir IN_LIST NW_SKIP_DIRS)
    return()
  endif()
  if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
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
# folder. LIST_AT_TEST lists its cases when the tests run rather than when it is built, for
# cases made from data files.
function(nw_test name)
  cmake_parse_arguments(T "LIST_AT_TEST" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  if(T_LIST_AT_TEST)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
