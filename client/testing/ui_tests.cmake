# The screen tests: the real pelmora-client on a virtual X display, driven by testing/pelmora_ui.py
# (xvfb-run, xdotool, ImageMagick's import). Each test method is a CTest entry of its own, labelled ui,
# so that ctest runs them in parallel; screenshots go to test-screenshots/ in the build folder.
add_executable(pelmora-save-info ${CMAKE_CURRENT_LIST_DIR}/save_info.cpp)
target_link_libraries(pelmora-save-info PRIVATE pelmora_session)

# The account tests' recorder of agreed games, beside the client (found there by the tests).
add_executable(pelmora-record-games ${CMAKE_CURRENT_LIST_DIR}/record_games.cpp)
target_link_libraries(pelmora-record-games PRIVATE pelmora_loopback)
# The editor test's reference of the automatic numbers.
add_executable(pelmora-auto-number ${CMAKE_CURRENT_LIST_DIR}/auto_number.cpp)
target_link_libraries(pelmora-auto-number PRIVATE pelmora_game_text)

find_program(PELMORA_PYTHON3 python3 REQUIRED)

# pelmora_ui_tests(FILE): registers every "def test_..." of the unittest class in FILE (one class a file).
function(pelmora_ui_tests file)
  set(path ${CMAKE_CURRENT_LIST_DIR}/${file})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
  get_filename_component(module ${file} NAME_WE)
  file(STRINGS ${path} classes REGEX "^class [A-Za-z0-9_]+\\(")
  list(GET classes 0 class)
  string(REGEX REPLACE "^class ([A-Za-z0-9_]+)\\(.*" "\\1" class "${class}")
  file(STRINGS ${path} methods REGEX "^    def test_[A-Za-z0-9_]+\\(")
  foreach(method ${methods})
    string(REGEX REPLACE "^    def (test_[A-Za-z0-9_]+)\\(.*" "\\1" method "${method}")
    add_test(NAME ui.${class}.${method}
      COMMAND ${PELMORA_PYTHON3} -m unittest -v ${module}.${class}.${method}
      WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
    set_tests_properties(ui.${class}.${method} PROPERTIES LABELS ui TIMEOUT 600
      ENVIRONMENT "PELMORA_CLIENT=$<TARGET_FILE:pelmora-client>;PELMORA_SAVE_INFO=$<TARGET_FILE:pelmora-save-info>;PELMORA_SCREENSHOTS=${CMAKE_BINARY_DIR}/test-screenshots;PYTHONDONTWRITEBYTECODE=1")
  endforeach()
endfunction()

pelmora_ui_tests(main_menu_test.py)

# The house-rules dialog in an offscreen window, read back through the probe items.
set(CMAKE_CROSSCOMPILING_EMULATOR ${PELMORA_GUI_LAUNCHER})
pelmora_test(pelmora_screens_test
  SOURCES ${PROJECT_SOURCE_DIR}/client/screens/house_rules_dialog_test.cpp
  LIBS pelmora_client
  LABELS sanitize
  PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
unset(CMAKE_CROSSCOMPILING_EMULATOR)
target_compile_definitions(pelmora_screens_test PRIVATE PELMORA_TEST_FONT_REGULAR="${PELMORA_NOTO_REGULAR}"
  PELMORA_TEST_FONT_BOLD="${PELMORA_NOTO_BOLD}")
pelmora_ui_tests(account_screen_test.py)
pelmora_ui_tests(editor_screen_test.py)
pelmora_ui_tests(mouse_player_test.py)
# The keldar board moves and whole keldar games by mouse; both read the client's autosave back with
# pelmora-keldar-fixtures, built beside the client.
pelmora_ui_tests(keldar_routes_test.py)
pelmora_ui_tests(keldar_games_test.py)
# The layout sweep: every screen at five window sizes and four interface sizes, in both languages.
pelmora_ui_tests(layout_sweep_test.py)
