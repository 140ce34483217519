# Every target of the project compiles with warnings as errors.
add_compile_options(-Wall -Wextra -Wpedantic -Werror)
if(WIN32)
  # Code page 936 sources stay byte-exact; wide literals are converted by the compiler from UTF-8.
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
  # Win32 calls back with a 4-byte aligned stack; realign so SSE spills stay safe.
  add_compile_options(-mstackrealign)
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()

# Narrow string literals are the program's texts, held in code page 936 like everything it stores;
# sources stay UTF-8 and wide literals stay UTF-16. GB18030 gives every character of code page 936
# the same bytes and, unlike it, can also encode the few library literals outside it (the micro
# sign in <chrono>). Clang (used only for fuzz targets) keeps UTF-8.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-finput-charset=UTF-8> $<$<COMPILE_LANGUAGE:CXX>:-fexec-charset=GB18030>)
endif()
