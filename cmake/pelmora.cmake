# pelmora_test(NAME SOURCES... LIBS... [LABELS ...])
# One GoogleTest executable beside the code it tests, each test case registered with CTest
# so that ctest -j runs them in parallel. LABELS "sanitize" marks tests that the sanitizer
# build runs as well.
#
# LABELS "sockets" marks tests of socket code: the whole executable runs once more as the CTest entry
# NAME_poll (label poll) with the socket watch forced onto poll (PELMORA_SOCKET_WAIT=poll), so that
# the fallback of the epoll watch passes the same tests.
function(pelmora_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  set(labels ${T_LABELS})
  list(REMOVE_ITEM labels sockets)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES LABELS "${labels}"
    DISCOVERY_TIMEOUT 60)
  if(sockets IN_LIST T_LABELS)
    add_test(NAME ${name}_poll COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set_tests_properties(${name}_poll PROPERTIES LABELS poll ENVIRONMENT PELMORA_SOCKET_WAIT=poll)
  endif()
endfunction()

# pelmora_fuzz(NAME SOURCE LIBS...): a libFuzzer target, built only with PELMORA_FUZZ=ON under clang.
function(pelmora_fuzz name source)
  if(PELMORA_FUZZ)
    add_executable(${name} ${source})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${ARGN})
  endif()
endfunction()
