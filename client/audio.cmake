# Sound synthesis (pure) and, over the graphics layer's audio device, the audio player.
add_library(pelmora_audio ${CMAKE_CURRENT_LIST_DIR}/sound_synthesis.cpp)
target_include_directories(pelmora_audio PUBLIC ${PROJECT_SOURCE_DIR})

pelmora_test(pelmora_client_sound_synthesis_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound_synthesis_test.cpp
  LIBS pelmora_audio
  LABELS sanitize)
