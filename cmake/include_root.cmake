# nw_include_root(TARGET FOLDER): TARGET's headers are those of src/FOLDER, included as
# "FOLDER/x.h" by the target and by whatever links it, and the target sees no other part of
# src/ than the roots of the libraries it links. The root is a folder of the build tree that
# holds one link, FOLDER -> src/FOLDER.
function(nw_include_root target folder)
  set(root ${CMAKE_BINARY_DIR}/include_roots/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
endfunction()
