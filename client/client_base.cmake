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

set(client_base_tests
  ${CMAKE_CURRENT_LIST_DIR}/launch_options_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_table_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/server_link_settings_test.cpp)
# File modes, FIFOs and the small tmpfs of the full-disk cases are POSIX matters.
if(NOT WIN32)
  list(APPEND client_base_tests
    ${CMAKE_CURRENT_LIST_DIR}/settings_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/save_store_test.cpp)
endif()
pelmora_test(pelmora_client_base_test SOURCES ${client_base_tests} LIBS pelmora_client_base LABELS sanitize)
target_compile_definitions(pelmora_client_base_test PRIVATE
  PELMORA_EXPECTED_DEFAULT_SERVER="${PELMORA_DEFAULT_SERVER}")

# The single-instance port in a network namespace of each test's own process (skipped where none can be
# made), so the fixed port meets no running client.
if(NOT WIN32)
  pelmora_test(pelmora_client_instance_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/single_instance_test.cpp
    LIBS pelmora_client_base
    LABELS sanitize)
endif()

# Figures: text lookups, the settings file, a save, and a replay with the folder pruned.
add_executable(pelmora-client-base-bench ${CMAKE_CURRENT_LIST_DIR}/client_base_bench.cpp)
target_link_libraries(pelmora-client-base-bench PRIVATE pelmora_client_base)
