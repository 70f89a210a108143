# pelmora_client_assets: the assets folder beside the executable, its text files and the UI fonts (over
# the graphics layer). The build lays the folder out as build/client/assets/: everything under
# client/assets/ and the two Noto fonts of fonts-noto-core as fonts/.
find_file(PELMORA_NOTO_REGULAR NotoSans-Regular.ttf PATHS /usr/share/fonts/truetype/noto REQUIRED)
find_file(PELMORA_NOTO_BOLD NotoSans-Bold.ttf PATHS /usr/share/fonts/truetype/noto REQUIRED)

set(PELMORA_ASSETS_DIR ${CMAKE_CURRENT_BINARY_DIR}/assets)
# Runs at every build (it copies only what changed), so files added to client/assets/ need no new
# configure; a missing client/assets/ folder copies nothing.
add_custom_target(pelmora_client_assets_files ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_CURRENT_LIST_DIR}/assets -DDESTINATION=${PELMORA_ASSETS_DIR}
    -DFONTS=${PELMORA_NOTO_REGULAR}|${PELMORA_NOTO_BOLD} -P ${CMAKE_CURRENT_LIST_DIR}/copy_assets.cmake
  COMMENT "Laying out the client's assets folder"
  VERBATIM)

add_library(pelmora_client_assets
  ${CMAKE_CURRENT_LIST_DIR}/assets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_fonts.cpp)
target_link_libraries(pelmora_client_assets PUBLIC pelmora_ui pelmora_gfx pelmora_platform)
target_include_directories(pelmora_client_assets PUBLIC ${PROJECT_SOURCE_DIR})
add_dependencies(pelmora_client_assets pelmora_client_assets_files)

# Assets found from another working directory, and the fonts in a window on the offscreen driver. The
# test program sits beside pelmora-client, so it finds the same assets folder.
if(NOT WIN32)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PELMORA_GUI_LAUNCHER})
  pelmora_test(pelmora_client_assets_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/assets_test.cpp
    LIBS pelmora_client_assets
    LABELS sanitize
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen")
  unset(CMAKE_CROSSCOMPILING_EMULATOR)
endif()
