# pelmora_test(NAME SOURCES... LIBS... [LABELS ...])
# One GoogleTest executable beside the code it tests, each test case registered with CTest
# so that ctest -j runs them in parallel. LABELS "sanitize" marks tests that the sanitizer
# build runs as well.
function(pelmora_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES LABELS "${T_LABELS}"
    DISCOVERY_TIMEOUT 60)
endfunction()

# pelmora_fuzz(NAME SOURCE LIBS...): a libFuzzer target, built only with PELMORA_FUZZ=ON under clang.
function(pelmora_fuzz name source)
  if(PELMORA_FUZZ)
    add_executable(${name} ${source})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${ARGN})
  endif()
endfunction()
