# Acting on search results: the path texts of results, forgetting their records, and copying and
# moving their files through a seam the window fills with the system's calls.
add_library(vm_result_actions STATIC result_paths.cpp result_actions.cpp copy_move.cpp)
target_include_directories(vm_result_actions PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vm_result_actions PUBLIC vm_store)

vm_add_test(search_result_actions_test
  SOURCES tests/result_paths_test.cpp tests/result_actions_test.cpp tests/copy_move_test.cpp
          tests/fake_file_operations.cpp
  LIBS vm_result_actions vm_store_testing)
