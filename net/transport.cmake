# The transport library: byte streams, framed connections, the TCP listener, LAN discovery and the
# WebRTC signalling channel, over the platform layer. pelmora_net_memory is the in-memory connection
# pair for tests of the layers above.
add_library(pelmora_net
  ${CMAKE_CURRENT_LIST_DIR}/clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plain_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tcp_connection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tcp_listener.cpp
  ${CMAKE_CURRENT_LIST_DIR}/player_name.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lan_discovery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/signaling.cpp)
target_include_directories(pelmora_net PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(pelmora_net PUBLIC pelmora_platform pelmora_bytes)

add_library(pelmora_net_memory ${CMAKE_CURRENT_LIST_DIR}/memory_transport.cpp)
target_link_libraries(pelmora_net_memory PUBLIC pelmora_net)

pelmora_test(pelmora_net_transport_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/plain_stream_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tcp_connection_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/memory_transport_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/signaling_test.cpp
  LIBS pelmora_net pelmora_net_memory
  LABELS sanitize sockets)

# The LAN peer is a second process for the discovery test: it announces one room and browses for another.
add_executable(pelmora-lan-peer ${CMAKE_CURRENT_LIST_DIR}/lan_peer_main.cpp)
target_link_libraries(pelmora-lan-peer PRIVATE pelmora_net)
pelmora_test(pelmora_net_lan_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lan_discovery_test.cpp
  LIBS pelmora_net
  LABELS sanitize sockets)
target_compile_definitions(pelmora_net_lan_test PRIVATE PELMORA_LAN_PEER="$<TARGET_FILE:pelmora-lan-peer>")
add_dependencies(pelmora_net_lan_test pelmora-lan-peer)

# TLS over Mbed TLS (the 2.28 series from Debian, or 3.x), through net/mbedtls_compat.hpp.
find_path(MBEDTLS_INCLUDE_DIR mbedtls/ssl.h REQUIRED)
find_library(MBEDTLS_LIBRARY mbedtls REQUIRED)
find_library(MBEDX509_LIBRARY mbedx509 REQUIRED)
find_library(MBEDCRYPTO_LIBRARY mbedcrypto REQUIRED)
target_sources(pelmora_net PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/tls_context.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tls_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tls_roots.cpp)
target_include_directories(pelmora_net PRIVATE ${MBEDTLS_INCLUDE_DIR})
target_link_libraries(pelmora_net PUBLIC ${MBEDTLS_LIBRARY} ${MBEDX509_LIBRARY} ${MBEDCRYPTO_LIBRARY})

pelmora_test(pelmora_net_tls_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tls_test.cpp
  LIBS pelmora_net
  LABELS sanitize sockets)
target_include_directories(pelmora_net_tls_test PRIVATE ${MBEDTLS_INCLUDE_DIR})
target_compile_definitions(pelmora_net_tls_test PRIVATE PELMORA_TLS_CERT_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/tls_test_certs.sh")
