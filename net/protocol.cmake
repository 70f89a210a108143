# The client-server protocol codec, room codes and join links: shared by the client and the server,
# and built on the byte writer and reader and, for the random bytes of new room codes, the platform layer.
add_library(pelmora_srvproto
  ${CMAKE_CURRENT_SOURCE_DIR}/server_protocol.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/room_code.cpp)
target_link_libraries(pelmora_srvproto PUBLIC pelmora_bytes pelmora_platform)
target_include_directories(pelmora_srvproto PUBLIC ${PROJECT_SOURCE_DIR})

pelmora_test(pelmora_srvproto_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/server_protocol_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/room_code_test.cpp
  LIBS pelmora_srvproto
  LABELS sanitize)
