# Acting on search results: the path texts of results, forgetting their records, and copying and
# moving their files through a seam the window fills with the system's calls.
add_library(vm_result_actions STATIC result_paths.cpp result_actions.cpp copy_move.cpp)
target_include_directories(vm_result_actions PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vm_result_actions PUBLIC vm_store vm_platform)

vm_add_test(search_result_actions_test
  SOURCES tests/result_paths_test.cpp tests/result_actions_test.cpp tests/copy_move_test.cpp
          tests/fake_file_operations.cpp
  LIBS vm_result_actions vm_store_testing)

# Finding moved files again: the records of missing results matched by content against the files of
# a folder walked through a seam (POSIX here, Win32 beside the window).
add_library(vm_moved_files STATIC moved_files.cpp)
if(NOT WIN32)
  target_sources(vm_moved_files PRIVATE posix_folder_walker.cpp)
endif()
target_include_directories(vm_moved_files PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vm_moved_files PUBLIC vm_store vm_file_tags)

if(NOT WIN32)
  vm_add_test(search_moved_files_test
    SOURCES tests/moved_files_test.cpp tests/folder_walk_test.cpp
    LIBS vm_moved_files vm_store_testing vm_fingerprint_testing
    LABELS threads)
endif()
