# Server core: command line, log, configuration, PROXY protocol and rate limits, and the
# pelmora-server program.
add_library(pelmora_server_core
  ${CMAKE_CURRENT_SOURCE_DIR}/log.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/config.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/proxy_protocol.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/rate_limit.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/cli.cpp
)
target_include_directories(pelmora_server_core PUBLIC ${PROJECT_SOURCE_DIR})
find_package(Threads REQUIRED)
target_link_libraries(pelmora_server_core PUBLIC Threads::Threads)

add_executable(pelmora-server ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
target_link_libraries(pelmora-server PRIVATE pelmora_server_core)
# cmake --install puts the program in the prefix's bin/ (component server), where the service unit and
# the container file of deploy/ take it from.
include(GNUInstallDirs)
install(TARGETS pelmora-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)

pelmora_test(pelmora_server_log_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/log_test.cpp
  LIBS pelmora_server_core)
pelmora_test(pelmora_server_config_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/config_test.cpp
  LIBS pelmora_server_core LABELS sanitize)
target_compile_definitions(pelmora_server_config_test PRIVATE
  PELMORA_SERVER_TESTDATA="${CMAKE_CURRENT_SOURCE_DIR}/testdata")
pelmora_test(pelmora_server_cli_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cli_test.cpp
  LIBS pelmora_server_core)
target_compile_definitions(pelmora_server_cli_test PRIVATE
  PELMORA_SERVER_TESTDATA="${CMAKE_CURRENT_SOURCE_DIR}/testdata"
  PELMORA_SERVER_BINARY="$<TARGET_FILE:pelmora-server>")
add_dependencies(pelmora_server_cli_test pelmora-server)
pelmora_test(pelmora_server_proxy_protocol_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/proxy_protocol_test.cpp
  LIBS pelmora_server_core LABELS sanitize)
pelmora_test(pelmora_server_rate_limit_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/rate_limit_test.cpp
  LIBS pelmora_server_core LABELS sanitize)
pelmora_test(pelmora_server_config_welcome_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/config_welcome_test.cpp
  LIBS pelmora_server_core pelmora_srvproto)
