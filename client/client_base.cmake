# pelmora_client_base: the client's headless shell pieces (command line, text tables, settings and their
# file, token keys and the server link, save records, the save store, the single-instance port). No
# window, graphics or audio, so every test of it runs headless.
set(PELMORA_DEFAULT_SERVER "localhost" CACHE STRING "Game server host that a fresh settings file names")

add_library(pelmora_client_base
  ${CMAKE_CURRENT_LIST_DIR}/launch_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/server_link_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/save_records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/save_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/single_instance.cpp)
target_link_libraries(pelmora_client_base PUBLIC pelmora_netplay pelmora_session pelmora_net pelmora_platform)
target_include_directories(pelmora_client_base PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_definitions(pelmora_client_base PRIVATE PELMORA_DEFAULT_SERVER="${PELMORA_DEFAULT_SERVER}")

pelmora_fuzz(pelmora_settings_fuzz ${CMAKE_CURRENT_LIST_DIR}/fuzz/settings_fuzz.cpp pelmora_client_base)

pelmora_test(pelmora_client_base_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/launch_options_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_table_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/server_link_settings_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/save_store_test.cpp
  LIBS pelmora_client_base
  LABELS sanitize)
target_compile_definitions(pelmora_client_base_test PRIVATE
  PELMORA_EXPECTED_DEFAULT_SERVER="${PELMORA_DEFAULT_SERVER}")
