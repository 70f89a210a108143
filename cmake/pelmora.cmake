# pelmora_test(NAME SOURCES... LIBS... [LABELS ...] [PROPERTIES ...])
# One GoogleTest executable beside the code it tests, each test case registered with CTest
# so that ctest -j runs them in parallel. LABELS "sanitize" marks tests that the sanitizer
# build runs as well.
#
# LABELS "sockets" marks tests of socket code: the whole executable runs once more as the CTest entry
# NAME_poll (label poll) with the socket watch forced onto poll (PELMORA_SOCKET_WAIT=poll), so that
# the fallback of the epoll watch passes the same tests. PROPERTIES are further CTest properties of
# every case.
function(pelmora_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  set(labels ${T_LABELS})
  list(REMOVE_ITEM labels sockets)
  if(CMAKE_CROSSCOMPILING)
    # The list of cases is asked for when the tests run, through the emulator, not at build time.
    set(discovery DISCOVERY_MODE PRE_TEST)
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES LABELS "${labels}" ${T_PROPERTIES}
    DISCOVERY_TIMEOUT 60 ${discovery})
  # The poll rerun is for systems that have a second socket watch; Windows has one.
  if(sockets IN_LIST T_LABELS AND NOT WIN32)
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

# pelmora_tsan_test(TARGET...): in the ThreadSanitizer build (-DPELMORA_TSAN=ON), each test program once
# more as one CTest entry NAME_tsan (NAME without its _test ending), labelled tsan, stopping at the first
# report. scripts/test.sh builds these targets in build-tsan and runs ctest -L tsan there.
function(pelmora_tsan_test)
  if(PELMORA_TSAN)
    foreach(target ${ARGN})
      string(REGEX REPLACE "_test$" "" name ${target})
      add_test(NAME ${name}_tsan COMMAND ${target})
      set_tests_properties(${name}_tsan PROPERTIES LABELS tsan ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1")
    endforeach()
  endif()
endfunction()
