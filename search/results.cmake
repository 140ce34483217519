# Acting on search results: the path texts of results, forgetting their records, and copying and
# moving their files through the platform's file operations.
add_library(vm_result_actions STATIC result_paths.cpp result_actions.cpp copy_move.cpp)
target_include_directories(vm_result_actions PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vm_result_actions PUBLIC vm_store vm_platform)

vm_add_test(search_result_actions_test
  SOURCES tests/result_paths_test.cpp tests/result_actions_test.cpp tests/copy_move_test.cpp
          tests/fake_file_operations.cpp
  LIBS vm_result_actions vm_store_testing)

# Finding moved files again: the records of missing results matched by content against the files of
# a folder walked through the platform's folder walk.
add_library(vm_moved_files STATIC moved_files.cpp)
target_include_directories(vm_moved_files PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vm_moved_files PUBLIC vm_store vm_file_tags vm_platform)

if(NOT WIN32)
  vm_add_test(search_moved_files_test
    SOURCES tests/moved_files_test.cpp tests/folder_walk_test.cpp
    LIBS vm_moved_files vm_store_testing vm_fingerprint_testing
    LABELS threads)
endif()
