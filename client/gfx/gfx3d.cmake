# The 3D and audio side of pelmora_gfx: shaders, meshes, models and model files, the 3D camera,
# the mixer; their tests and the model-file fuzz target.

target_sources(pelmora_gfx PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/gfx_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gfx_model_gltf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gfx_model_obj.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gfx_mesh_gl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gfx_shader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gfx_draw3d.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gfx_audio.cpp)
target_link_libraries(pelmora_gfx PRIVATE pelmora_tinygltf pelmora_tinyobjloader)

pelmora_test(pelmora_gfx_math_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gfx_math_test.cpp
  LIBS pelmora_gfx
  LABELS sanitize)
pelmora_test(pelmora_gfx_model_file_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gfx_model_file_test.cpp
  LIBS pelmora_gfx
  LABELS sanitize)
# Real audio output through SDL's disk driver; in the ThreadSanitizer build (-DPELMORA_TSAN=ON) once
# more as one CTest entry labelled tsan, since the mixer runs on SDL's audio thread. Under wine the disk
# driver's file never fills, so the Windows build leaves these out.
if(NOT WIN32)
  pelmora_test(pelmora_gfx_audio_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/gfx_audio_test.cpp
    LIBS pelmora_gfx
    LABELS sanitize)
  pelmora_tsan_test(pelmora_gfx_audio_test)
endif()

pelmora_fuzz(pelmora_gfx_model_fuzz ${CMAKE_CURRENT_LIST_DIR}/gfx_model_fuzz.cpp pelmora_gfx)

# Pixel probes and the rest of the GL side on a real window, under Xvfb and on the offscreen driver.
set(CMAKE_CROSSCOMPILING_EMULATOR ${PELMORA_GUI_LAUNCHER})
pelmora_test(pelmora_gfx_3d_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gfx_3d_test.cpp
  LIBS pelmora_gfx pelmora_gfx_allocation_count
  LABELS sanitize)
unset(CMAKE_CROSSCOMPILING_EMULATOR)
if(NOT WIN32)
  gtest_discover_tests(pelmora_gfx_3d_test
    TEST_PREFIX "offscreen."
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES LABELS sanitize ENVIRONMENT "SDL_VIDEODRIVER=offscreen"
    DISCOVERY_TIMEOUT 60)
endif()

# Figures for mesh draws, flushes and a board-sized static mesh (prints, asserts nothing).
add_executable(pelmora_gfx3d_bench ${CMAKE_CURRENT_LIST_DIR}/gfx3d_bench.cpp)
target_link_libraries(pelmora_gfx3d_bench PRIVATE pelmora_gfx)
add_test(NAME Gfx3DBenchRuns COMMAND ${PELMORA_GUI_LAUNCHER} $<TARGET_FILE:pelmora_gfx3d_bench> 1)
if(NOT WIN32)
  set_tests_properties(Gfx3DBenchRuns PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen")
endif()
