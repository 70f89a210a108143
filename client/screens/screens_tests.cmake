# The account screen's and the board editor's logic in the application of the test's own process, on
# SDL's offscreen driver and the fixed frame clock, through the headless launcher; rerun by the sanitizer
# build (label sanitize).
set(CMAKE_CROSSCOMPILING_EMULATOR ${PELMORA_GUI_LAUNCHER})
add_executable(pelmora_account_editor_test ${CMAKE_CURRENT_LIST_DIR}/account_editor_test.cpp)
target_link_libraries(pelmora_account_editor_test PRIVATE pelmora_client pelmora_testing GTest::gtest GTest::gtest_main)
pelmora_needs_server(pelmora_account_editor_test)
# One CTest entry for the whole program: test properties given to gtest_discover_tests lose their list
# values (a second label or a second variable would be read as a property name).
add_test(NAME pelmora_account_editor_test COMMAND pelmora_account_editor_test
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
set_tests_properties(pelmora_account_editor_test PROPERTIES LABELS "gui;sanitize" TIMEOUT 300
  ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;LP_NUM_THREADS=2")
unset(CMAKE_CROSSCOMPILING_EMULATOR)

# The editor's frame with a pasted 2,000-hex map: sh client/gfx/run_headless.sh build/client/pelmora-editor-bench
add_executable(pelmora-editor-bench ${CMAKE_CURRENT_LIST_DIR}/editor_bench.cpp)
target_link_libraries(pelmora-editor-bench PRIVATE pelmora_client)
