# The WebRTC transport: peer, connection and listener over the backend interface, with the webrtcbin
# backend (GStreamer 1.22). The server never links it. pelmora_rtc_fake is the scripted backend of the
# ordering tests.
find_package(PkgConfig REQUIRED)
pkg_check_modules(GST REQUIRED IMPORTED_TARGET gstreamer-1.0 gstreamer-sdp-1.0 gstreamer-webrtc-1.0)

add_library(pelmora_rtc
  ${CMAKE_CURRENT_LIST_DIR}/rtc_backend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rtc_webrtcbin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rtc_peer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rtc_connection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rtc_listener.cpp)
target_link_libraries(pelmora_rtc PUBLIC pelmora_net PRIVATE PkgConfig::GST)
target_compile_definitions(pelmora_rtc PRIVATE GST_USE_UNSTABLE_API)

# Tests keep GStreamer's plugin registry in the build folder, not in the user's cache.
set(PELMORA_GST_REGISTRY "${CMAKE_BINARY_DIR}/gstreamer-registry.bin")

pelmora_test(pelmora_rtc_webrtcbin_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rtc_webrtcbin_test.cpp
  LIBS pelmora_rtc
  LABELS sanitize)
target_compile_definitions(pelmora_rtc_webrtcbin_test PRIVATE PELMORA_GST_REGISTRY="${PELMORA_GST_REGISTRY}")
