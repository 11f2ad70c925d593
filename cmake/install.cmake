# cmake --install: the library with its soname, the public headers, nwcall and nwregistry, and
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
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/calvexinary DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(nw_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/calvexinary)
install(EXPORT calvexinaryTargets NAMESPACE calvexinary:: DESTINATION ${nw_package_dir})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/calvexinaryConfig.cmake.in
  ${CMAKE_BINARY_DIR}/calvexinaryConfig.cmake INSTALL_DESTINATION ${nw_package_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/calvexinaryConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/calvexinaryConfig.cmake ${CMAKE_BINARY_DIR}/calvexinaryConfigVersion.cmake
  DESTINATION ${nw_package_dir})
