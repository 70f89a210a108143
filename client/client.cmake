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
  ${CMAKE_CURRENT_LIST_DIR}/minimal_screens.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screen_probe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screens/main_menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screens/account_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screens/account_profile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screens/account_forms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screens/editor_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screens/saves_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screens/house_rules_dialog.cpp)
target_include_directories(pelmora_client PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(pelmora_client PUBLIC pelmora_game_text pelmora_client_base pelmora_client_assets pelmora_render pelmora_ui
  pelmora_audio pelmora_netplay pelmora_session pelmora_net pelmora_platform)

add_executable(pelmora-client ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(pelmora-client PRIVATE pelmora_client)

# The application in the test's own process, on SDL's offscreen driver and the fixed frame clock, through
# the headless launcher; every case in a process of its own with a data folder of its own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${PELMORA_GUI_LAUNCHER})
add_executable(pelmora_client_app_test ${CMAKE_CURRENT_LIST_DIR}/app_test.cpp)
target_link_libraries(pelmora_client_app_test PRIVATE pelmora_client pelmora_testing GTest::gtest GTest::gtest_main)
gtest_discover_tests(pelmora_client_app_test
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
  PROPERTIES LABELS "gui;sanitize" ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy"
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
