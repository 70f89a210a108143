# The online-services client: the server link with its requests and replies, and the signalling relay
# and room connection over it.
add_library(pelmora_srvclient
  ${CMAKE_CURRENT_LIST_DIR}/server_client.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hub_channel.cpp)
target_link_libraries(pelmora_srvclient PUBLIC pelmora_srvproto pelmora_net pelmora_rtc)

pelmora_test(pelmora_srvclient_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/server_client_test.cpp ${CMAKE_CURRENT_LIST_DIR}/hub_channel_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/room_connection_test.cpp
  LIBS pelmora_srvclient pelmora_net_memory
  LABELS sanitize)
pelmora_fuzz(pelmora_srvclient_fuzz ${CMAKE_CURRENT_LIST_DIR}/fuzz/server_client_fuzz.cpp pelmora_srvclient
  pelmora_net_memory)

# Against the real server on loopback, plain and over TLS with the test certificates.
pelmora_test(pelmora_srvclient_process_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/server_client_process_test.cpp
  LIBS pelmora_srvclient
  LABELS sanitize)
pelmora_needs_server(pelmora_srvclient_process_test)
target_compile_definitions(pelmora_srvclient_process_test PRIVATE
  PELMORA_TLS_CERT_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/tls_test_certs.sh")

# Two clients of the real server open a WebRTC data channel through its relay, on loopback candidates;
# pelmora_room_peer is the joining client as a process of its own. Not in the sanitizer run: GLib and
# GStreamer keep allocations past the end of a process, which LeakSanitizer reports in the peer.
add_executable(pelmora_room_peer ${CMAKE_CURRENT_LIST_DIR}/room_peer_main.cpp)
target_link_libraries(pelmora_room_peer PRIVATE pelmora_srvclient)
pelmora_test(pelmora_srvclient_room_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/room_connection_process_test.cpp
  LIBS pelmora_srvclient)
pelmora_needs_server(pelmora_srvclient_room_test)
add_dependencies(pelmora_srvclient_room_test pelmora_room_peer)
target_compile_definitions(pelmora_srvclient_room_test PRIVATE PELMORA_ROOM_PEER="$<TARGET_FILE:pelmora_room_peer>")
target_compile_definitions(pelmora_srvclient_room_test PRIVATE PELMORA_GST_REGISTRY="${PELMORA_GST_REGISTRY}"
  PELMORA_TLS_CERT_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/tls_test_certs.sh")
