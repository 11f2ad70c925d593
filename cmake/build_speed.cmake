# Build-time settings that change no behaviour: how much debug information, which linker.

# NW_DEBUG_INFO: "full" keeps the build type's debug information; "lines" keeps line tables
# only (enough for backtraces and sanitizer reports, a fraction of the size and compile
# time), as CI builds it.
set(NW_DEBUG_INFO full CACHE STRING "Debug information of debug builds: full or lines")
set_property(CACHE NW_DEBUG_INFO PROPERTY STRINGS full lines)
if(NW_DEBUG_INFO STREQUAL "lines")
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(nw_lines_flag -gline-tables-only)
  else()
    set(nw_lines_flag -g1)
  endif()
  # Only where the build type asks for debug information at all.
  add_compile_options($<$<CONFIG:Debug,RelWithDebInfo>:${nw_lines_flag}>)
elseif(NOT NW_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "NW_DEBUG_INFO is full or lines, not '${NW_DEBUG_INFO}'")
endif()

# lld links the test binaries several times faster than the default linker; used where the
# compiler accepts it.
option(NW_LLD "Link with lld when the compiler can use it" ON)
if(NW_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld NW_HAVE_LLD)
  if(NW_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Precompiled headers under clang (CMAKE_DISABLE_PRECOMPILE_HEADERS=ON turns them off): the
# standard headers most sources include, and GoogleTest for the test binaries. Not under
# GCC 12: code inlined from a precompiled standard header loses its system-header status
# there, and GCC's false -Warray-bounds reports inside libstdc++ become errors.
set(NW_STD_PCH)
set(NW_TEST_PCH)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(NW_STD_PCH <algorithm> <cstdint> <cstring> <map> <memory> <optional> <set> <string> <string_view> <vector>)
  set(NW_TEST_PCH <gtest/gtest.h> ${NW_STD_PCH} <filesystem> <fstream> <functional> <sstream> <thread>)
endif()

# nw_library_pch(DIR): the standard headers precompiled for every static library defined
# in the folders below DIR (a folder of the source tree).
function(nw_library_pch dir)
  get_property(subdirs DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    if(NOT sub MATCHES "^${dir}/")
      continue()
    endif()
    get_property(targets DIRECTORY ${sub} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "STATIC_LIBRARY" AND NW_STD_PCH)
        target_precompile_headers(${target} PRIVATE ${NW_STD_PCH})
      endif()
    endforeach()
  endforeach()
endfunction()

# Unity builds (NW_UNITY_BUILD, on by default): each library and test binary compiles its
# sources in batches of NW_UNITY_BATCH files, so the standard, GoogleTest and other headers
# every file includes are parsed once a batch instead of once a file (parsing is over half of
# a file's compile time). Files share a batch's scope: a file whose file-local names (anonymous
# namespace, static) clash with another file of its target is listed in cmake/unity_skip.cmake
# and compiled alone.
option(NW_UNITY_BUILD "Compile each target's sources in batches" ON)
set(NW_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")
if(NW_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${NW_UNITY_BATCH})
endif()
