# The skin file format (portable, tested natively and fuzzed), the program's three skins, and in the
# Windows build the skin engine DLL and the copy of it that the program carries.

add_library(vm_skin_format STATIC format/skin_parser.cpp)
target_include_directories(vm_skin_format PUBLIC ${PROJECT_SOURCE_DIR})
if(VM_FUZZ)
  target_compile_options(vm_skin_format PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
endif()
vm_add_test(skin_format_test SOURCES format/tests/skin_parser_test.cpp LIBS vm_skin_format)
vm_add_fuzzer(skin_parser_fuzz SOURCES format/fuzz/skin_parser_fuzz.cpp LIBS vm_skin_format)

# The skins are built by the compiler from their designs into constant data.
add_library(vm_skin_images STATIC skins/skin_images.cpp)
target_link_libraries(vm_skin_images PUBLIC vm_skin_format)
vm_add_test(skin_images_test SOURCES skins/tests/skin_images_test.cpp LIBS vm_skin_images)
