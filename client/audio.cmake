# Sound synthesis (pure) and, over the graphics layer's audio device, the audio player.
add_library(pelmora_audio STATIC
  ${CMAKE_CURRENT_LIST_DIR}/sound_synthesis.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_player.cpp)
target_include_directories(pelmora_audio PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(pelmora_audio PUBLIC pelmora_gfx)

pelmora_test(pelmora_client_sound_synthesis_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound_synthesis_test.cpp
  LIBS pelmora_audio
  LABELS sanitize)
# Real output through SDL's disk driver; once more under ThreadSanitizer, as the mixer runs on SDL's
# audio thread. Not under wine, where the disk driver's file never fills.
if(NOT WIN32)
  pelmora_test(pelmora_client_audio_player_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_player_test.cpp
    LIBS pelmora_audio
    LABELS sanitize)
  pelmora_tsan_test(pelmora_client_audio_player_test)
endif()
