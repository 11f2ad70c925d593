# cmake --install: the library with its soname, the client's headers, nwcall and nwregistry, and
# a package file, so another project's find_package(calvexinary) gives calvexinary::calvexinary
# and calvexinary::client (the static client side that creates objects by ProgID and calls them).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

foreach(target calvexinary nw_automation)
  target_include_directories(${target} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_features(${target} INTERFACE cxx_std_20)
endforeach()

install(TARGETS calvexinary nw_automation EXPORT calvexinaryTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS nwcall nwregistry RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Only the headers a client can use: calls by name, the values and errors a call carries, and
# the entry points' C ABI with the class identities. The classes' own headers (BusLogic,
# clsZELOLE, the ADO objects) are not installed: their members are not exported (the library
# exports its four entry points and the three for a host that is ending only), so a client calls
# them by name.
set(nw_client_headers client.h object.h variant.h error.h server_abi.h identity.h)
list(TRANSFORM nw_client_headers PREPEND ${CMAKE_SOURCE_DIR}/include/calvexinary/)
install(FILES ${nw_client_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/calvexinary)

set(nw_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/calvexinary)
install(EXPORT calvexinaryTargets NAMESPACE calvexinary:: DESTINATION ${nw_package_dir})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/calvexinaryConfig.cmake.in
  ${CMAKE_BINARY_DIR}/calvexinaryConfig.cmake INSTALL_DESTINATION ${nw_package_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/calvexinaryConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/calvexinaryConfig.cmake ${CMAKE_BINARY_DIR}/calvexinaryConfigVersion.cmake
  DESTINATION ${nw_package_dir})
