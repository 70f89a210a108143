# pelmora_netplay: the game host (lobby, connections and chat, play, backup), over the game protocol
# and bots of pelmora_session and the connections of pelmora_net. No window, graphics or audio.
add_library(pelmora_netplay
  ${CMAKE_CURRENT_LIST_DIR}/host_lobby.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_connections.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_play.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_backup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game_client.cpp
  ${CMAKE_CURRENT_LIST_DIR}/network_session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/network_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/network_hosting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/network_joining.cpp)
target_link_libraries(pelmora_netplay PUBLIC pelmora_session pelmora_srvclient pelmora_net pelmora_ai pelmora_engine)
# Online rooms over WebRTC, or none in a build without the backend.
if(TARGET pelmora_rtc)
  target_sources(pelmora_netplay PRIVATE ${CMAKE_CURRENT_LIST_DIR}/online_rooms.cpp)
  target_link_libraries(pelmora_netplay PUBLIC pelmora_rtc)
else()
  target_sources(pelmora_netplay PRIVATE ${CMAKE_CURRENT_LIST_DIR}/online_rooms_unavailable.cpp)
endif()
target_include_directories(pelmora_netplay PUBLIC ${PROJECT_SOURCE_DIR})

pelmora_test(pelmora_netplay_host_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/host_lobby_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/host_connections_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/host_play_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/host_backup_test.cpp
  LIBS pelmora_netplay pelmora_net_memory
  LABELS sanitize)

pelmora_fuzz(pelmora_host_fuzz ${CMAKE_CURRENT_LIST_DIR}/fuzz/host_fuzz.cpp pelmora_netplay pelmora_net_memory)

# Benchmark program: actions per second and bytes per action of a host with five in-memory players.
add_executable(pelmora-host-bench ${CMAKE_CURRENT_LIST_DIR}/host_bench.cpp)
target_link_libraries(pelmora-host-bench PRIVATE pelmora_netplay pelmora_net_memory)

# The host behind the WebRTC listener, players on data channels through in-memory signalling. Not in the
# sanitizer run: LeakSanitizer reports what GStreamer keeps at exit.
if(TARGET pelmora_rtc)
  pelmora_test(pelmora_netplay_rtc_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/host_rtc_test.cpp
    LIBS pelmora_netplay pelmora_net_memory pelmora_rtc)
  target_compile_definitions(pelmora_netplay_rtc_test PRIVATE
    PELMORA_GST_REGISTRY="${CMAKE_BINARY_DIR}/gstreamer-registry.bin")
endif()

# The headless player of network games: hosts or joins a room and plays its seat with a bot. It starts
# the WebRTC backend itself, and its process tests run the real server (a Linux program).
if(TARGET pelmora_rtc)
  add_executable(pelmora-netplay ${CMAKE_CURRENT_LIST_DIR}/netplay_main.cpp)
  target_link_libraries(pelmora-netplay PRIVATE pelmora_netplay)

  # pelmora-netplay processes against each other and against the real server; each case stops the
  # processes it started and stays within 120 s. They take turns: every host tries the game port 4244
  # first, and a player reconnecting to a killed host must not meet another case's room there.
  add_executable(pelmora_netplay_process_test ${CMAKE_CURRENT_LIST_DIR}/netplay_process_test.cpp)
  target_link_libraries(pelmora_netplay_process_test PRIVATE pelmora_netplay GTest::gtest GTest::gtest_main)
  pelmora_needs_server(pelmora_netplay_process_test)
  add_dependencies(pelmora_netplay_process_test pelmora-netplay)
  target_compile_definitions(pelmora_netplay_process_test PRIVATE PELMORA_NETPLAY_BINARY="$<TARGET_FILE:pelmora-netplay>")
  gtest_discover_tests(pelmora_netplay_process_test
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES LABELS "process" TIMEOUT 120 RESOURCE_LOCK pelmora_game_port
    DISCOVERY_TIMEOUT 60)
endif()

pelmora_test(pelmora_netplay_client_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_client_test.cpp
  LIBS pelmora_netplay pelmora_net_memory
  LABELS sanitize)

# The controller and the session over a scripted server and in-memory clients. Its WebRTC listeners
# never get an offer, so GStreamer is not started and the test stays in the sanitizer run.
pelmora_test(pelmora_netplay_controller_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/network_controller_test.cpp
  LIBS pelmora_netplay pelmora_net_memory
  LABELS sanitize)
