# The running server: the server object and dispatch, account handlers, accept path, event loop,
# health check and administrative actions (library pelmora_server_running), linked into
# pelmora-server; the load program pelmora-load; their tests.
add_library(pelmora_server_running
  ${CMAKE_CURRENT_LIST_DIR}/server.cpp
  ${CMAKE_CURRENT_LIST_DIR}/accounts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/accept.cpp
  ${CMAKE_CURRENT_LIST_DIR}/event_loop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/healthcheck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/admin.cpp)
target_include_directories(pelmora_server_running PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(pelmora_server_running PUBLIC pelmora_server_core pelmora_server_storage pelmora_srvproto
  pelmora_net)

target_link_libraries(pelmora-server PRIVATE pelmora_server_running)

# The server binary as a child process on loopback and a protocol client to it: for pelmora-load and,
# through testing/server_process_fixture.hpp, for the tests that drive the server from outside.
add_library(pelmora_loopback
  ${CMAKE_CURRENT_LIST_DIR}/child_server.cpp
  ${CMAKE_CURRENT_LIST_DIR}/protocol_client.cpp)
target_include_directories(pelmora_loopback PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(pelmora_loopback PUBLIC pelmora_net pelmora_srvproto pelmora_platform)

pelmora_test(pelmora_server_process_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/server_process_test.cpp
  LIBS pelmora_server_running LABELS sockets)
pelmora_needs_server(pelmora_server_process_test)

pelmora_test(pelmora_server_data_safety_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/data_safety_process_test.cpp
  LIBS pelmora_server_storage LABELS sanitize)
pelmora_needs_server(pelmora_server_data_safety_test)

pelmora_test(pelmora_server_object_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/server_test.cpp
  LIBS pelmora_server_running LABELS sanitize sockets)

# The load benchmark (a program, not a test): pelmora-load --server <pelmora-server binary>.
add_executable(pelmora-load ${CMAKE_CURRENT_LIST_DIR}/load_main.cpp ${CMAKE_CURRENT_LIST_DIR}/load_bench.cpp)
target_link_libraries(pelmora-load PRIVATE pelmora_loopback)
add_dependencies(pelmora-load pelmora-server)

pelmora_test(pelmora_server_accept_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/accept_test.cpp
  LIBS pelmora_server_running pelmora_testing LABELS sanitize sockets)
