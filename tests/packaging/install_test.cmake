# cmake -P: installs BUILD_DIR into a fresh prefix under WORK, checks what a packager expects
# there, then configures, builds and runs the CONSUMER project against it.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --config ${CONFIG})

foreach(expected
    bin/nwcall bin/nwregistry include/calvexinary/buslogic.h include/calvexinary/server_abi.h
    include/calvexinary/buslogic_slots.inc)
  if(NOT EXISTS ${prefix}/${expected})
    message(FATAL_ERROR "not installed: ${expected}")
  endif()
endforeach()
file(GLOB_RECURSE soname ${prefix}/lib*/libcalvexinary.so.5)
file(GLOB_RECURSE config ${prefix}/lib*/cmake/calvexinary/calvexinaryConfigVersion.cmake)
if(NOT soname OR NOT config)
  message(FATAL_ERROR "the library's soname link or the package's version file is missing")
endif()

run(${CMAKE_COMMAND} -S ${CONSUMER} -B ${WORK}/consumer -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" -DCMAKE_BUILD_TYPE=Debug)
run(${CMAKE_COMMAND} --build ${WORK}/consumer)
run(${CMAKE_COMMAND} -E env NW_REGISTRY=${WORK}/registry ${WORK}/consumer/consumer)
if(NOT out STREQUAL "BusLogic\nreleased\n")
  message(FATAL_ERROR "the consumer answered:\n${out}")
endif()
file(READ ${WORK}/registry registered)
if(NOT registered MATCHES "QuorvixNWBO.BusLogic\t{[0-9A-F-]+}\t${prefix}/lib[^/]*/libcalvexinary.so")
  message(FATAL_ERROR "the registration does not name the installed library:\n${registered}")
endif()
file(REMOVE_RECURSE ${WORK})
