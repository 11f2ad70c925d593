# cmake -P: installs BUILD_DIR into a fresh prefix under WORK, checks what a packager expects
# there, then configures, builds and runs the CONSUMER project against it, and the example
# program of README's installing section (its C++ and CMake blocks, taken as they stand) and the
# consumer's recordset client on a sample registry made and registered with the installed tools.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
# WORK and WORK/example hold registration files, which are refused in a folder others may write
# (as a umask of 002 makes it).
file(MAKE_DIRECTORY ${WORK}/example)
file(CHMOD ${WORK} ${WORK}/example DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)
set(prefix ${WORK}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --config ${CONFIG})

foreach(expected bin/nwcall bin/nwregistry)
  if(NOT EXISTS ${prefix}/${expected})
    message(FATAL_ERROR "not installed: ${expected}")
  endif()
endforeach()
# The client's headers and no other: the classes' own headers declare members the library does
# not export, and a client including them would not link.
file(GLOB headers RELATIVE ${prefix}/include ${prefix}/include/*/*)
list(SORT headers)
set(client_headers calvexinary/client.h calvexinary/error.h calvexinary/identity.h calvexinary/object.h
    calvexinary/server_abi.h calvexinary/variant.h)
if(NOT headers STREQUAL client_headers)
  message(FATAL_ERROR "installed headers: ${headers}\nthe client's: ${client_headers}")
endif()
file(GLOB_RECURSE soname ${prefix}/lib*/libcalvexinary.so.5)
file(GLOB_RECURSE config ${prefix}/lib*/cmake/calvexinary/calvexinaryConfigVersion.cmake)
file(GLOB_RECURSE client ${prefix}/lib*/libcalvexinary_client.a)
if(NOT soname OR NOT config OR NOT client)
  message(FATAL_ERROR "the library's soname link, the client library or the package's version file is missing")
endif()
# The library exports its four entry points, the stop a host calls as it ends and what the stop
# left, nothing else (a sanitizer build adds its own).
if(NM AND NOT CXX_FLAGS)
  run(${NM} -D --defined-only --format=just-symbols ${soname})
  string(REGEX REPLACE "\n$" "" exported "${out}")
  string(REPLACE "\n" ";" exported "${exported}")
  list(SORT exported)
  if(NOT exported STREQUAL "DllCanUnloadNow;DllGetClassObject;DllRegisterServer;DllUnregisterServer;NwReadsCanceled;NwStopReads;NwTransactionsRolledBack")
    message(FATAL_ERROR "the library exports: ${exported}")
  endif()
endif()

run(${CMAKE_COMMAND} -S ${CONSUMER} -B ${WORK}/consumer -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" -DCMAKE_BUILD_TYPE=Debug)
run(${CMAKE_COMMAND} --build ${WORK}/consumer)
run(${prefix}/bin/nwregistry create ${WORK}/app --engine S)
# It reads before NwStopReads and is stopped after it.
run(${CMAKE_COMMAND} -E env NW_REGISTRY=${WORK}/registry NW_APP_PATH=${WORK}/app NW_EVENTLOG=stderr
    ${WORK}/consumer/consumer)
if(NOT out STREQUAL "BusLogic\nread 0\nerror -2147217842\nreleased\n")
  message(FATAL_ERROR "the consumer answered:\n${out}")
endif()
file(READ ${WORK}/registry registered)
if(NOT registered MATCHES "QuorvixNWBO.BusLogic\t{[0-9A-F-]+}\t${prefix}/lib[^/]*/libcalvexinary.so")
  message(FATAL_ERROR "the registration does not name the installed library:\n${registered}")
endif()

# The README's example: its blocks from the installing section, a sample registry, the installed
# library registered by the installed nwcall.
file(READ ${README} readme)
string(FIND "${readme}" "### Installing" begin)
string(SUBSTRING "${readme}" ${begin} -1 section)
string(FIND "${section}" "\n## " end)
string(SUBSTRING "${section}" 0 ${end} section)
foreach(block cpp cmake)
  if(NOT section MATCHES "```${block}\n([^`]*)```")
    message(FATAL_ERROR "README's installing section has no ```${block} block")
  endif()
  set(${block}_text "${CMAKE_MATCH_1}")
endforeach()
if(NOT cmake_text MATCHES "add_executable\\(([^ )]+) ([^ )]+)\\)")
  message(FATAL_ERROR "README's CMakeLists.txt builds no program of one source")
endif()
set(program ${WORK}/example/build/${CMAKE_MATCH_1})
file(WRITE ${WORK}/example/${CMAKE_MATCH_2} "${cpp_text}")
file(WRITE ${WORK}/example/CMakeLists.txt "${cmake_text}")
run(${CMAKE_COMMAND} -S ${WORK}/example -B ${WORK}/example/build -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" -DCMAKE_BUILD_TYPE=Debug)
run(${CMAKE_COMMAND} --build ${WORK}/example/build)
file(GLOB_RECURSE library ${prefix}/lib*/libcalvexinary.so)
set(env ${CMAKE_COMMAND} -E env NW_REGISTRY=${WORK}/example/registry NW_APP_PATH=${WORK}/app NW_EVENTLOG=stderr)
run(${env} ${prefix}/bin/nwcall --register ${library})
run(${env} ${program})
if(NOT out STREQUAL "5.0.0I\n0010\n")
  message(FATAL_ERROR "the README's example answered:\n${out}")
endif()

# A client of the installed headers reads a returned recordset by name, to its end.
run(${env} ${WORK}/consumer/recordset_client)
if(NOT out MATCHES "^RecordCount ([0-9]+)\nFields 14: SPACE_NO space_rc_no [a-z_ ]+ space_box_type\n")
  message(FATAL_ERROR "the recordset client answered:\n${out}")
endif()
set(rows ${CMAKE_MATCH_1})
if(rows LESS 3 OR NOT out MATCHES "\nwalked ${rows}, the first space_capacity [0-9]+\nGetRows 14 x 2\n$")
  message(FATAL_ERROR "the recordset client answered (its walk should match RecordCount):\n${out}")
endif()
file(REMOVE_RECURSE ${WORK})
