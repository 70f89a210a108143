# What the graphics layer rests on in the Windows build. SDL2 is the cross-built static library
# (scripts/sdl2-windows.sh; SDL2_DIR names its CMake package). GL entry points come through SDL
# (gfx_gl.hpp), so no GL loader library is needed. stb, tinygltf (with the JSON library it parses with)
# and tinyobjloader are header libraries that Debian packages for the build machine only: their headers
# are copied into the build folder, so that no other header of the build machine is on the include path,
# and their implementations are compiled into pelmora_header_libraries.
include(${CMAKE_CURRENT_LIST_DIR}/gfx_gl_functions.cmake)
set(pelmora_gl_dir ${CMAKE_CURRENT_BINARY_DIR}/gl)
pelmora_write_gl_functions(${pelmora_gl_dir}/gfx_gl_functions.h)
add_library(pelmora_gl_api INTERFACE)
target_include_directories(pelmora_gl_api INTERFACE ${pelmora_gl_dir})
# The programs' own main, not SDL's: SDL needs no start-up code of its own on Windows.
target_compile_definitions(pelmora_gl_api INTERFACE SDL_MAIN_HANDLED)

set(pelmora_host_headers ${CMAKE_CURRENT_BINARY_DIR}/host-headers)
find_path(PELMORA_STB_DIR stb_truetype.h PATHS /usr/include/stb NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_file(PELMORA_TINYGLTF_HEADER tiny_gltf.h PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_file(PELMORA_TINYOBJ_HEADER tiny_obj_loader.h PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_path(PELMORA_JSON_DIR nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(COPY ${PELMORA_STB_DIR}/ DESTINATION ${pelmora_host_headers}/stb)
file(COPY ${PELMORA_TINYGLTF_HEADER} ${PELMORA_TINYOBJ_HEADER} DESTINATION ${pelmora_host_headers}/models)
file(COPY ${PELMORA_JSON_DIR}/nlohmann DESTINATION ${pelmora_host_headers}/models)

set(implementations "")
foreach(entry
    "stb_image:STB_IMAGE_IMPLEMENTATION:stb_image.h"
    "stb_image_write:STB_IMAGE_WRITE_IMPLEMENTATION:stb_image_write.h"
    "stb_truetype:STB_TRUETYPE_IMPLEMENTATION:stb_truetype.h"
    "tiny_gltf:TINYGLTF_IMPLEMENTATION:tiny_gltf.h"
    "tiny_obj_loader:TINYOBJLOADER_IMPLEMENTATION:tiny_obj_loader.h")
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 macro)
  list(GET parts 2 header)
  # One file each, so that a program that compiles one of them itself links only the others.
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/header-libraries/${name}.cpp
    CONTENT "#define ${macro}\n#include <${header}>\n" @ONLY)
  list(APPEND implementations ${CMAKE_CURRENT_BINARY_DIR}/header-libraries/${name}.cpp)
endforeach()
add_library(pelmora_header_libraries STATIC ${implementations})
target_include_directories(pelmora_header_libraries SYSTEM PUBLIC ${pelmora_host_headers}/stb ${pelmora_host_headers}/models)
target_compile_options(pelmora_header_libraries PRIVATE -w)

add_library(pelmora_stb INTERFACE)
target_link_libraries(pelmora_stb INTERFACE pelmora_header_libraries)
add_library(pelmora_tinygltf INTERFACE)
target_link_libraries(pelmora_tinygltf INTERFACE pelmora_header_libraries)
add_library(pelmora_tinyobjloader INTERFACE)
target_link_libraries(pelmora_tinyobjloader INTERFACE pelmora_header_libraries)
