# The account screen's and the board editor's logic in the application of the test's own process, on
# SDL's offscreen driver and the fixed frame clock, through the headless launcher; rerun by the sanitizer
# build (label sanitize).
set(CMAKE_CROSSCOMPILING_EMULATOR ${PELMORA_GUI_LAUNCHER})
add_executable(pelmora_account_editor_test ${CMAKE_CURRENT_LIST_DIR}/account_editor_test.cpp)
target_link_libraries(pelmora_account_editor_test PRIVATE pelmora_client pelmora_testing GTest::gtest GTest::gtest_main)
pelmora_needs_server(pelmora_account_editor_test)
gtest_discover_tests(pelmora_account_editor_test
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
  PROPERTIES LABELS "gui;sanitize" ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;LP_NUM_THREADS=2"
  DISCOVERY_TIMEOUT 60)
unset(CMAKE_CROSSCOMPILING_EMULATOR)

# The editor's frame with a pasted 2,000-hex map: sh client/gfx/run_headless.sh build/client/pelmora-editor-bench
add_executable(pelmora-editor-bench ${CMAKE_CURRENT_LIST_DIR}/editor_bench.cpp)
target_link_libraries(pelmora-editor-bench PRIVATE pelmora_client)
