# pelmora_client: the application (start-up, frame loop, screen transitions, network persistence,
# autosave, notices, the settings and rules dialogs) with the screens it shows; and pelmora-client,
# built beside its assets folder.
add_library(pelmora_client STATIC
  ${CMAKE_CURRENT_LIST_DIR}/app.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_loop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_transitions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_persistence.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_autosave.cpp
  ${CMAKE_CURRENT_LIST_DIR}/notices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rules_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/minimal_screens.cpp)
target_include_directories(pelmora_client PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(pelmora_client PUBLIC pelmora_client_base pelmora_client_assets pelmora_render pelmora_ui
  pelmora_audio pelmora_netplay pelmora_session pelmora_net pelmora_platform)

add_executable(pelmora-client ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(pelmora-client PRIVATE pelmora_client)
