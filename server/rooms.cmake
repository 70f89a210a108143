# Rooms and the signalling relay rule, pending result reports and their agreement, ratings,
# achievements and the recording of games: the library pelmora_server_rooms, the server's handlers
# over it (server_rooms.cpp, part of the running server), and their tests.
add_library(pelmora_server_rooms
  ${CMAKE_CURRENT_LIST_DIR}/rooms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/results.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ratings.cpp)
target_include_directories(pelmora_server_rooms PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(pelmora_server_rooms PUBLIC pelmora_server_storage pelmora_server_core pelmora_srvproto)

pelmora_test(pelmora_server_rooms_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rooms_test.cpp ${CMAKE_CURRENT_LIST_DIR}/results_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ratings_test.cpp
  LIBS pelmora_server_rooms LABELS sanitize)

target_sources(pelmora_server_running PRIVATE ${CMAKE_CURRENT_LIST_DIR}/server_rooms.cpp)
target_link_libraries(pelmora_server_running PUBLIC pelmora_server_rooms)

pelmora_test(pelmora_server_rooms_process_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rooms_process_test.cpp
  LIBS pelmora_server_running LABELS sockets)
pelmora_needs_server(pelmora_server_rooms_process_test)

pelmora_test(pelmora_server_rooms_server_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/server_rooms_test.cpp
  LIBS pelmora_server_running pelmora_net_memory LABELS sanitize)
