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

if(NOT WIN32 OR VM_FUZZ)
  return()
endif()

# The engine: a DLL of our own with the runtime linked in, exporting SkinAttach and SkinDetach
# under undecorated names.
add_library(vm_skin_engine SHARED
  engine/exports.cpp engine/engine.cpp engine/window_procedure.cpp engine/window_kind.cpp
  engine/creation_hook.cpp engine/palette.cpp engine/drawing.cpp engine/control_colours.cpp
  engine/child_colours.cpp engine/button_painter.cpp engine/combo_painter.cpp engine/tab_painter.cpp
  engine/header_painter.cpp engine/status_bar_painter.cpp engine/field_frame_painter.cpp
  engine/caption_painter.cpp engine/list_box_painter.cpp)
set_target_properties(vm_skin_engine PROPERTIES PREFIX "")
target_link_libraries(vm_skin_engine PRIVATE vm_skin_format comctl32 user32 gdi32)
target_link_options(vm_skin_engine PRIVATE -Wl,--kill-at $<$<CONFIG:Release>:-s>)

# The program's copy of the engine, written into a source file once the DLL is linked; an object
# library, so the image is part of every program linked with it.
set(VM_ENGINE_IMAGE_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/engine_image.cpp)
add_custom_command(
  OUTPUT ${VM_ENGINE_IMAGE_SOURCE}
  COMMAND ${CMAKE_COMMAND} -DINPUT=$<TARGET_FILE:vm_skin_engine> -DOUTPUT=${VM_ENGINE_IMAGE_SOURCE}
          -DHEADER=skin/engine/engine_image.h -DFUNCTION=EngineImage -P ${CMAKE_CURRENT_SOURCE_DIR}/embed_bytes.cmake
  DEPENDS vm_skin_engine ${CMAKE_CURRENT_SOURCE_DIR}/embed_bytes.cmake
  COMMENT "Embedding the skin engine DLL"
  VERBATIM)
add_library(vm_skin_engine_image OBJECT ${VM_ENGINE_IMAGE_SOURCE})
target_include_directories(vm_skin_engine_image PUBLIC ${PROJECT_SOURCE_DIR})

# For tests, benchmarks and the preview program only: tells `target` where the built engine DLL
# lies relative to the target's own folder, so it can load it from the build with LoadLibrary.
set(VM_SKIN_ENGINE_FILE ${CMAKE_CURRENT_BINARY_DIR}/vm_skin_engine.dll CACHE INTERNAL "")
set_target_properties(vm_skin_engine PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
function(vm_use_built_skin_engine target)
  get_target_property(binary_dir ${target} BINARY_DIR)
  file(RELATIVE_PATH relative ${binary_dir} ${VM_SKIN_ENGINE_FILE})
  target_compile_definitions(${target} PRIVATE VM_SKIN_ENGINE_FROM_EXE="${relative}")
  add_dependencies(${target} vm_skin_engine)
endfunction()
