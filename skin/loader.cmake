# The in-memory library loader: maps a DLL file image held in memory, finds its exports and calls
# routines by address. The mapping is portable behind its platform seam and is tested and fuzzed
# natively; the system's side and the call by address exist only in the Windows build.
set(VM_LOADER_DIR ${CMAKE_CURRENT_LIST_DIR}/loader)

add_library(vm_loader STATIC
  ${VM_LOADER_DIR}/image_layout.cpp
  ${VM_LOADER_DIR}/relocations.cpp
  ${VM_LOADER_DIR}/imports.cpp
  ${VM_LOADER_DIR}/tls_callbacks.cpp
  ${VM_LOADER_DIR}/mapped_headers.cpp
  ${VM_LOADER_DIR}/export_lookup.cpp
  ${VM_LOADER_DIR}/image_mapping.cpp
  ${VM_LOADER_DIR}/memory_library.cpp)
target_include_directories(vm_loader PUBLIC ${PROJECT_SOURCE_DIR})
if(WIN32)
  enable_language(ASM)
  target_sources(vm_loader PRIVATE
    ${VM_LOADER_DIR}/system_loader_platform_win32.cpp
    ${VM_LOADER_DIR}/call_by_address.cpp
    ${VM_LOADER_DIR}/call_by_address_i686.S)
endif()
if(VM_FUZZ)
  # Instrumented too, so the fuzzer sees coverage inside the mapping it drives.
  target_compile_options(vm_loader PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
endif()

# Plain-memory platform, image builder and the table of damaged images, for tests and the fuzzer.
add_library(vm_loader_testing STATIC
  ${VM_LOADER_DIR}/testing/fake_loader_platform.cpp
  ${VM_LOADER_DIR}/testing/image_builder.cpp
  ${VM_LOADER_DIR}/testing/image_fields.cpp
  ${VM_LOADER_DIR}/testing/malformed_images.cpp
  ${VM_LOADER_DIR}/testing/well_formed_dll.cpp)
target_link_libraries(vm_loader_testing PUBLIC vm_loader)

vm_add_test(loader_test
  SOURCES ${VM_LOADER_DIR}/tests/image_mapping_test.cpp
          ${VM_LOADER_DIR}/tests/export_lookup_test.cpp
          ${VM_LOADER_DIR}/tests/malformed_image_test.cpp
  LIBS vm_loader_testing)
vm_add_fuzzer(loader_image_fuzz SOURCES ${VM_LOADER_DIR}/fuzz/image_mapping_fuzz.cpp LIBS vm_loader_testing)

if(WIN32)
  include(${VM_LOADER_DIR}/tests/win32_tests.cmake)
endif()
