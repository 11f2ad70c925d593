# Sources compiled outside their target's unity batches: their file-local names clash with
# those of another source of the same target (paths from the source tree's root).
set(nw_unity_skip
  src/attachments/new_version.cpp
  src/attachments/version_reads.cpp
  src/data_access/ext_meta_lookups.cpp
  src/listings/address_search.cpp
  src/listings/doc_movement_listing.cpp
  src/listings/ext_meta_search.cpp
  src/listings/file_listings.cpp
  src/listings/file_part_documents.cpp
  src/listings/file_titles.cpp
  src/platform/ado/recordset.cpp
  src/platform/recfile/catalog.cpp
  src/platform/wordindex/word_index.cpp
  src/tools/sample_record_files.cpp
  tests/attachments/action_notice_test.cpp
  tests/automation/dispatch_test.cpp
  tests/native_search/password_rules_test.cpp
  tests/native_search/restriction_test.cpp
  tests/native_search/result_pages_test.cpp
  tests/native_search/sorted_order_test.cpp
  tests/platform/fulltext/engine_test.cpp
  tests/platform/recfile/lock_test.cpp
  tests/platform/recfile/scan_test.cpp
  tests/platform/recfile/store_test.cpp
  tests/record_files/registry_files_test.cpp
)
# Only folders this build adds (no tests without BUILD_TESTING).
get_property(nw_added_dirs GLOBAL PROPERTY NW_ADDED_DIRS)
foreach(file ${nw_unity_skip})
  get_filename_component(dir ${CMAKE_SOURCE_DIR}/${file} DIRECTORY)
  if(dir IN_LIST nw_added_dirs AND EXISTS ${CMAKE_SOURCE_DIR}/${file})
    set_source_files_properties(${CMAKE_SOURCE_DIR}/${file} DIRECTORY ${dir} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endforeach()
