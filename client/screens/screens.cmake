# The saves page of the main menu, the join screen and the lobby, part of pelmora_client; and their
# tests in the real application, in one offscreen window each (label ui), run from the program's folder
# so that the assets, the language files and the fonts are the client's own.
target_sources(pelmora_client PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/menu_backdrop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/join_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lobby_screen.cpp)

# The tests need SDL's offscreen driver, network namespaces and the Linux server.
if(WIN32)
  return()
endif()

set(CMAKE_CROSSCOMPILING_EMULATOR ${PELMORA_GUI_LAUNCHER})
add_executable(pelmora_lobby_screens_test ${CMAKE_CURRENT_LIST_DIR}/lobby_screens_test.cpp)
target_link_libraries(pelmora_lobby_screens_test PRIVATE pelmora_client GTest::gtest GTest::gtest_main)
set_target_properties(pelmora_lobby_screens_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/client)
gtest_discover_tests(pelmora_lobby_screens_test
  WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR}
  PROPERTIES LABELS ui TIMEOUT 300 ENVIRONMENT SDL_VIDEODRIVER=offscreen
  DISCOVERY_TIMEOUT 60)
# The sanitizer build runs the whole program once (one case after the other in one namespace).
if(PELMORA_SANITIZE)
  add_test(NAME pelmora_lobby_screens_test_sanitized COMMAND ${PELMORA_GUI_LAUNCHER} $<TARGET_FILE:pelmora_lobby_screens_test>)
  set_tests_properties(pelmora_lobby_screens_test_sanitized PROPERTIES LABELS sanitize TIMEOUT 900
    ENVIRONMENT SDL_VIDEODRIVER=offscreen)
endif()
unset(CMAKE_CROSSCOMPILING_EMULATOR)

# Two, then three real pelmora-client processes on a LAN of network namespaces that the test makes
# (root only; skipped elsewhere), driven through client/testing/pelmora_ui.py.
find_program(PELMORA_PYTHON3 python3 REQUIRED)
set(PELMORA_SCREENS_PY_ENV "PELMORA_CLIENT=$<TARGET_FILE:pelmora-client>;PELMORA_SERVER=$<TARGET_FILE:pelmora-server>;PELMORA_TEST_ACCOUNT=$<TARGET_FILE:pelmora-test-account>;PELMORA_SCREENSHOTS=${CMAKE_BINARY_DIR}/test-screenshots;PYTHONPATH=${PROJECT_SOURCE_DIR}/client/testing;PYTHONDONTWRITEBYTECODE=1;PELMORA_UI_TIMEOUT=120")
foreach(method test_two_clients_meet_on_the_lan test_join_links_open_the_join_screen_and_reach_the_lobby)
  add_test(NAME ui.LobbyLanTest.${method}
    COMMAND ${PELMORA_PYTHON3} -m unittest -v lobby_lan_test.LobbyLanTest.${method}
    WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
  set_tests_properties(ui.LobbyLanTest.${method} PROPERTIES LABELS ui TIMEOUT 600
    SKIP_REGULAR_EXPRESSION "skipped '" ENVIRONMENT "${PELMORA_SCREENS_PY_ENV}")
endforeach()

# The online rooms: pelmora-server in the first namespace, both clients signed in from an account_token
# that pelmora-test-account registered (a small protocol client), the room joined over WebRTC across
# the virtual link with no ICE server at all.
add_executable(pelmora-test-account ${CMAKE_CURRENT_LIST_DIR}/test_account.cpp)
target_link_libraries(pelmora-test-account PRIVATE pelmora_loopback pelmora_client_base)
add_test(NAME ui.LobbyOnlineTest.test_online_room_listed_and_joined
  COMMAND ${PELMORA_PYTHON3} -m unittest -v lobby_online_test.LobbyOnlineTest.test_online_room_listed_and_joined
  WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(ui.LobbyOnlineTest.test_online_room_listed_and_joined PROPERTIES LABELS ui TIMEOUT 600
  SKIP_REGULAR_EXPRESSION "skipped '"
  ENVIRONMENT "${PELMORA_SCREENS_PY_ENV}")

# The saves and replays page in one client: a local game left through the pause menu, resumed, a game
# of bots to its end, its replay watched, a damaged file, deletions.
add_test(NAME ui.SavesPageTest.test_local_game_saved_resumed_finished_watched_and_deleted
  COMMAND ${PELMORA_PYTHON3} -m unittest -v
    saves_page_test.SavesPageTest.test_local_game_saved_resumed_finished_watched_and_deleted
  WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(ui.SavesPageTest.test_local_game_saved_resumed_finished_watched_and_deleted PROPERTIES
  LABELS ui TIMEOUT 600
  ENVIRONMENT "${PELMORA_SCREENS_PY_ENV}")

# A LAN game of two clients played to its end by the mouse players, with the chat's speech bubbles;
# and the saves page of a hosting client (four saves, a hosted save resumed), each in namespaces.
foreach(entry "lan_game_test.LanGameTest.test_lan_game_played_to_its_end"
    "hosted_save_test.HostedSaveTest.test_four_saves_show_three_rows_and_a_hosted_save_hosts_its_room_again")
  string(REGEX REPLACE "^[a-z_]+\\." "" name "${entry}")
  add_test(NAME ui.${name} COMMAND ${PELMORA_PYTHON3} -m unittest -v ${entry}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/client/testing)
  set_tests_properties(ui.${name} PROPERTIES LABELS ui TIMEOUT 600
    SKIP_REGULAR_EXPRESSION "skipped '" ENVIRONMENT "${PELMORA_SCREENS_PY_ENV}")
endforeach()
