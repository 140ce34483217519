# GoogleTest for both builds: the system library natively, and for Windows the sources that
# Debian's googletest package ships, compiled with the cross compiler.
enable_testing()
if(VM_FUZZ)
  # Fuzz builds carry only libraries and fuzz targets.
elseif(WIN32)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  set(VM_GTEST_LIBS gtest gmock)
else()
  find_package(GTest REQUIRED)
  set(VM_GTEST_LIBS GTest::gtest GTest::gmock)
endif()

# vm_add_test(name SOURCES ... LIBS ... [LABELS ...]): one GoogleTest executable, one ctest entry.
# Under Wine the test runs through the cross-compiling emulator.
function(vm_add_test name)
  if(VM_FUZZ)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} ${VM_GTEST_LIBS})
  if(WIN32)
    target_link_libraries(${name} PRIVATE gtest_main)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# vm_add_fuzzer(name SOURCES ... LIBS ...): a libFuzzer target, built only with VM_FUZZ (clang).
# Targets land in <build>/fuzz/ where the test script finds and runs them for a bounded time.
function(vm_add_fuzzer name)
  if(NOT VM_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()
