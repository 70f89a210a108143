# pelmora_client: the application (start-up, frame loop, screen transitions, network persistence,
# autosave, notices, the settings and rules dialogs) with the screens it shows; and pelmora-client,
# built beside its assets folder.
add_library(pelmora_client STATIC
  ${CMAKE_CURRENT_LIST_DIR}/app.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_loop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_transitions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_persistence.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_autosave.cpp
  ${CMAKE_CURRENT_LIST_DIR}/notices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rules_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screen_probe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screens/main_menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screens/account_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screens/account_profile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screens/account_forms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screens/editor_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screens/saves_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screens/house_rules_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game/game_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game/game_screen_probe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game/game_panels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game/player_panels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game/action_bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game/game_dialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game/trade_dialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game/dev_cards_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game/replay_controls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game/chat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game/game_screen_keldar.cpp)
target_include_directories(pelmora_client PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(pelmora_client PUBLIC pelmora_client_base pelmora_client_assets pelmora_render pelmora_ui
  pelmora_audio pelmora_netplay pelmora_session pelmora_net pelmora_platform pelmora_game_text pelmora_ai)

add_executable(pelmora-client ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(pelmora-client PRIVATE pelmora_client)

# The Windows build runs the program itself under wine (scripts/windows.sh); these tests need SDL's
# offscreen driver and the Linux server.
if(WIN32)
  return()
endif()

# The application in the test's own process, on SDL's offscreen driver and the fixed frame clock, through
# the headless launcher; every case in a process of its own with a data folder of its own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${PELMORA_GUI_LAUNCHER})
add_executable(pelmora_client_app_test ${CMAKE_CURRENT_LIST_DIR}/app_test.cpp)
target_link_libraries(pelmora_client_app_test PRIVATE pelmora_client pelmora_testing GTest::gtest GTest::gtest_main)
gtest_discover_tests(pelmora_client_app_test
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
  PROPERTIES LABELS gui ENVIRONMENT SDL_VIDEODRIVER=offscreen
  DISCOVERY_TIMEOUT 60)

# The same against real peers: the pelmora-server on loopback and a host in the test.
add_executable(pelmora_client_app_network_test ${CMAKE_CURRENT_LIST_DIR}/app_network_test.cpp)
target_link_libraries(pelmora_client_app_network_test PRIVATE pelmora_client GTest::gtest GTest::gtest_main)
pelmora_needs_server(pelmora_client_app_network_test)
gtest_discover_tests(pelmora_client_app_network_test
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
  PROPERTIES LABELS gui ENVIRONMENT "SDL_VIDEODRIVER=offscreen" TIMEOUT 120
  DISCOVERY_TIMEOUT 60)

# pelmora-client itself: each case under an X display of its own, its client processes on SDL's
# offscreen driver or, for the xdotool cases, in a real window on that display.
add_executable(pelmora_client_process_test ${CMAKE_CURRENT_LIST_DIR}/app_process_test.cpp)
target_link_libraries(pelmora_client_process_test PRIVATE pelmora_client_base pelmora_testing pelmora_gfx
  GTest::gtest GTest::gtest_main)
target_compile_definitions(pelmora_client_process_test PRIVATE PELMORA_CLIENT_BINARY="$<TARGET_FILE:pelmora-client>")
add_dependencies(pelmora_client_process_test pelmora-client)
gtest_discover_tests(pelmora_client_process_test
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
  PROPERTIES LABELS "gui;process" TIMEOUT 300
  DISCOVERY_TIMEOUT 60)
unset(CMAKE_CROSSCOMPILING_EMULATOR)

# The game screen offscreen: one window on SDL's offscreen driver with a fixed frame clock, injected keys
# and mouse, and a scripted session around a real local game.
set(CMAKE_CROSSCOMPILING_EMULATOR ${PELMORA_GUI_LAUNCHER})
add_executable(pelmora_game_screen_test ${CMAKE_CURRENT_LIST_DIR}/game/game_screen_test.cpp
  ${PROJECT_SOURCE_DIR}/client/gfx/gfx_allocation_count.cpp)
target_link_libraries(pelmora_game_screen_test PRIVATE pelmora_client GTest::gtest GTest::gtest_main)
target_compile_definitions(pelmora_game_screen_test PRIVATE PELMORA_TEST_FONT_REGULAR="${PELMORA_NOTO_REGULAR}"
  PELMORA_TEST_FONT_BOLD="${PELMORA_NOTO_BOLD}")
gtest_discover_tests(pelmora_game_screen_test
  WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR}
  PROPERTIES LABELS "ui" ENVIRONMENT SDL_VIDEODRIVER=offscreen
  DISCOVERY_TIMEOUT 60)
unset(CMAKE_CROSSCOMPILING_EMULATOR)

# The keldar controls of the game screen offscreen, on states built by the test.
set(CMAKE_CROSSCOMPILING_EMULATOR ${PELMORA_GUI_LAUNCHER})
add_executable(pelmora_game_screen_keldar_test ${CMAKE_CURRENT_LIST_DIR}/game/game_screen_keldar_test.cpp
  ${PROJECT_SOURCE_DIR}/client/gfx/gfx_allocation_count.cpp)
target_link_libraries(pelmora_game_screen_keldar_test PRIVATE pelmora_client GTest::gtest GTest::gtest_main)
target_compile_definitions(pelmora_game_screen_keldar_test PRIVATE
  PELMORA_TEST_FONT_REGULAR="${PELMORA_NOTO_REGULAR}" PELMORA_TEST_FONT_BOLD="${PELMORA_NOTO_BOLD}")
gtest_discover_tests(pelmora_game_screen_keldar_test
  WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR}
  PROPERTIES LABELS "ui" ENVIRONMENT SDL_VIDEODRIVER=offscreen
  DISCOVERY_TIMEOUT 60)
# The sanitizer build runs the whole program once (one case after the other in one process).
if(PELMORA_SANITIZE)
  add_test(NAME pelmora_game_screen_keldar_test_sanitized
    COMMAND ${PELMORA_GUI_LAUNCHER} $<TARGET_FILE:pelmora_game_screen_keldar_test>
    WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
  set_tests_properties(pelmora_game_screen_keldar_test_sanitized PROPERTIES LABELS sanitize TIMEOUT 900
    ENVIRONMENT SDL_VIDEODRIVER=offscreen)
endif()
unset(CMAKE_CROSSCOMPILING_EMULATOR)

# Situation fixtures of the keldar controls: local saves played up to a chosen decision of seat 0.
add_executable(pelmora-keldar-fixtures ${CMAKE_CURRENT_LIST_DIR}/game/keldar_fixtures_main.cpp)
target_link_libraries(pelmora-keldar-fixtures PRIVATE pelmora_client)
# Every situation arises, is stored and replays to the same situation from its file.
add_test(NAME pelmora_keldar_fixtures_all
  COMMAND pelmora-keldar-fixtures ${CMAKE_CURRENT_BINARY_DIR}/keldar-fixtures-all)
set_tests_properties(pelmora_keldar_fixtures_all PROPERTIES TIMEOUT 600 LABELS sanitize)

# Figures of the game screen's HUD against the board (time a frame, draw calls); prints, asserts nothing.
add_executable(pelmora-game-screen-bench ${CMAKE_CURRENT_LIST_DIR}/game/game_screen_bench.cpp
  ${PROJECT_SOURCE_DIR}/client/gfx/gfx_allocation_count.cpp)
target_link_libraries(pelmora-game-screen-bench PRIVATE pelmora_client)
target_compile_definitions(pelmora-game-screen-bench PRIVATE PELMORA_BENCH_FONT_REGULAR="${PELMORA_NOTO_REGULAR}"
  PELMORA_BENCH_FONT_BOLD="${PELMORA_NOTO_BOLD}")

# The game screen in the real client under Xvfb (testing/pelmora_ui.py drives it): each test method a
# CTest entry of its own, labelled ui, so that they run in parallel.
find_program(PELMORA_GAME_PYTHON3 python3 REQUIRED)
set(pelmora_game_ui_file ${CMAKE_CURRENT_LIST_DIR}/game/game_screen_ui_test.py)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${pelmora_game_ui_file})
file(STRINGS ${pelmora_game_ui_file} pelmora_game_ui_methods REGEX "^    def test_[A-Za-z0-9_]+\\(")
foreach(method ${pelmora_game_ui_methods})
  string(REGEX REPLACE "^    def (test_[A-Za-z0-9_]+)\\(.*" "\\1" method "${method}")
  add_test(NAME ui.GameScreenTest.${method}
    COMMAND ${PELMORA_GAME_PYTHON3} -m unittest -v game_screen_ui_test.GameScreenTest.${method}
    WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/game)
  set_tests_properties(ui.GameScreenTest.${method} PROPERTIES LABELS ui TIMEOUT 600
    ENVIRONMENT "PELMORA_CLIENT=$<TARGET_FILE:pelmora-client>;PELMORA_SCREENSHOTS=${CMAKE_BINARY_DIR}/test-screenshots;PYTHONDONTWRITEBYTECODE=1")
endforeach()

# The keldar controls in the real client under Xvfb, one CTest entry per test method (label ui).
set(pelmora_keldar_ui_file ${CMAKE_CURRENT_LIST_DIR}/game/game_screen_keldar_ui_test.py)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${pelmora_keldar_ui_file})
file(STRINGS ${pelmora_keldar_ui_file} pelmora_keldar_ui_lines REGEX "^(class [A-Za-z]+\\(|    def test_[A-Za-z0-9_]+\\()")
foreach(line ${pelmora_keldar_ui_lines})
  if(line MATCHES "^class ([A-Za-z]+)\\(")
    set(pelmora_keldar_ui_class ${CMAKE_MATCH_1})
  elseif(line MATCHES "^    def (test_[A-Za-z0-9_]+)\\(")
    set(method ${CMAKE_MATCH_1})
    add_test(NAME ui.${pelmora_keldar_ui_class}.${method}
      COMMAND ${PELMORA_GAME_PYTHON3} -m unittest -v game_screen_keldar_ui_test.${pelmora_keldar_ui_class}.${method}
      WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/game)
    # A route the client cannot take yet (no saves page that resumes a file) shows as skipped, not passed.
    set_tests_properties(ui.${pelmora_keldar_ui_class}.${method} PROPERTIES LABELS ui TIMEOUT 900
      SKIP_REGULAR_EXPRESSION "OK \\(skipped="
      ENVIRONMENT "PELMORA_CLIENT=$<TARGET_FILE:pelmora-client>;PELMORA_SCREENSHOTS=${CMAKE_BINARY_DIR}/test-screenshots;PYTHONDONTWRITEBYTECODE=1")
  endif()
endforeach()
