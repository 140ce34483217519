# The loader under Wine: libraries the tests build for the purpose, the tests that load them, and the
# call by address. The libraries land beside the test program, where the tests read their bytes and
# where the system finds the helper library when the probe imports from it.
set(VM_LOADER_TEST_DLLS ${CMAKE_CURRENT_LIST_DIR}/dlls)

# A library without a C run-time, at a base of its own: what runs in it is what its source says.
function(vm_loader_bare_dll name entry image_base)
  add_library(${name} SHARED ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "")
  target_compile_options(${name} PRIVATE -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables)
  target_link_options(${name} PRIVATE -nostdlib -Wl,--entry,${entry} -Wl,--image-base,${image_base})
  target_link_libraries(${name} PRIVATE kernel32)
endfunction()

vm_loader_bare_dll(loader_test_helper _HelperEntry@12 0x63000000
  ${VM_LOADER_TEST_DLLS}/helper.cpp ${VM_LOADER_TEST_DLLS}/helper.def)

# The import library of a library that does not exist; only the tests' resolver supplies its routines.
find_program(VM_DLLTOOL NAMES i686-w64-mingw32-dlltool dlltool REQUIRED)
set(VM_HOST_IMPORTS ${CMAKE_CURRENT_BINARY_DIR}/libloader_test_host.a)
add_custom_command(OUTPUT ${VM_HOST_IMPORTS}
  COMMAND ${VM_DLLTOOL} --input-def ${VM_LOADER_TEST_DLLS}/host.def --dllname loader_test_host.dll
          --output-lib ${VM_HOST_IMPORTS}
  DEPENDS ${VM_LOADER_TEST_DLLS}/host.def)
add_custom_target(loader_test_host_imports DEPENDS ${VM_HOST_IMPORTS})

vm_loader_bare_dll(loader_test_probe _ProbeEntry@12 0x62000000
  ${VM_LOADER_TEST_DLLS}/probe.cpp ${VM_LOADER_TEST_DLLS}/probe.def)
add_dependencies(loader_test_probe loader_test_host_imports)
target_link_libraries(loader_test_probe PRIVATE ${VM_HOST_IMPORTS} loader_test_helper)

# Built the ordinary way, run-times and all.
add_library(loader_test_sample SHARED ${VM_LOADER_TEST_DLLS}/sample.cpp)
set_target_properties(loader_test_sample PROPERTIES PREFIX "")
# Stripped, as a library is shipped.
target_link_options(loader_test_sample PRIVATE -s -Wl,--kill-at -Wl,--image-base,0x66000000)
target_link_libraries(loader_test_sample PRIVATE user32 gdi32)

vm_add_test(loader_system_test
  SOURCES ${VM_LOADER_DIR}/tests/system_loader_test.cpp ${VM_LOADER_DIR}/tests/call_by_address_test.cpp
  LIBS vm_loader_testing)
add_dependencies(loader_system_test loader_test_helper loader_test_probe loader_test_sample)
