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
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rtc_webrtcbin_test.cpp ${CMAKE_CURRENT_LIST_DIR}/rtc_sanitizer_options.cpp
  LIBS pelmora_rtc
  LABELS sanitize)
target_compile_definitions(pelmora_rtc_webrtcbin_test PRIVATE PELMORA_GST_REGISTRY="${PELMORA_GST_REGISTRY}")

add_library(pelmora_rtc_fake ${CMAKE_CURRENT_LIST_DIR}/rtc_fake.cpp)
target_link_libraries(pelmora_rtc_fake PUBLIC pelmora_rtc)

pelmora_test(pelmora_rtc_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/rtc_ordering_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rtc_translation_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rtc_sanitizer_options.cpp
  LIBS pelmora_rtc_fake
  LABELS sanitize)

# The backend tests once more, each as one CTest entry labelled tsan, for the ThreadSanitizer build
# (-DPELMORA_TSAN=ON, then ctest -L tsan).
pelmora_tsan_test(pelmora_rtc_test pelmora_rtc_webrtcbin_test)

# Headless Chromium as the other peer; its whole run stays within 60 s.
add_executable(pelmora_rtc_browser_test ${CMAKE_CURRENT_LIST_DIR}/rtc_browser_test.cpp)
target_link_libraries(pelmora_rtc_browser_test PRIVATE pelmora_rtc GTest::gtest GTest::gtest_main)
target_compile_definitions(pelmora_rtc_browser_test PRIVATE PELMORA_GST_REGISTRY="${PELMORA_GST_REGISTRY}")
gtest_discover_tests(pelmora_rtc_browser_test
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
  PROPERTIES LABELS "browser" TIMEOUT 60
  DISCOVERY_TIMEOUT 60)

# Two processes: the peer tool and the relay test that starts two of them.
add_executable(pelmora_rtc_peer ${CMAKE_CURRENT_LIST_DIR}/rtc_peer_main.cpp)
target_link_libraries(pelmora_rtc_peer PRIVATE pelmora_rtc)
pelmora_test(pelmora_rtc_process_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rtc_process_test.cpp
  LIBS pelmora_net)
target_compile_definitions(pelmora_rtc_process_test PRIVATE
  PELMORA_GST_REGISTRY="${PELMORA_GST_REGISTRY}" PELMORA_RTC_PEER="$<TARGET_FILE:pelmora_rtc_peer>")
add_dependencies(pelmora_rtc_process_test pelmora_rtc_peer)

# The benchmark prints its figures; it is not a test.
add_executable(pelmora_rtc_bench ${CMAKE_CURRENT_LIST_DIR}/rtc_bench_main.cpp)
target_link_libraries(pelmora_rtc_bench PRIVATE pelmora_rtc)

pelmora_fuzz(pelmora_rtc_translation_fuzz ${CMAKE_CURRENT_LIST_DIR}/fuzz/rtc_translation_fuzz.cpp pelmora_rtc)
