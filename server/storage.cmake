# Database, schema, account and statistics storage, backups, password hashing and the worker
# pool: the library pelmora_server_storage and its tests.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
find_package(Threads REQUIRED)

add_library(pelmora_server_storage
  ${CMAKE_CURRENT_LIST_DIR}/database.cpp
  ${CMAKE_CURRENT_LIST_DIR}/schema.cpp
  ${CMAKE_CURRENT_LIST_DIR}/storage_accounts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/storage_stats.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_modes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/password.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker_pool.cpp)
target_include_directories(pelmora_server_storage PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(pelmora_server_storage PUBLIC pelmora_server_core pelmora_srvproto PkgConfig::SQLITE3 PkgConfig::SODIUM Threads::Threads)

pelmora_test(pelmora_server_database_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/database_test.cpp ${CMAKE_CURRENT_LIST_DIR}/schema_test.cpp
  LIBS pelmora_server_storage LABELS sanitize)
pelmora_test(pelmora_server_storage_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/storage_accounts_test.cpp ${CMAKE_CURRENT_LIST_DIR}/storage_stats_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/backup_test.cpp
  LIBS pelmora_server_storage LABELS sanitize)
pelmora_test(pelmora_server_password_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/password_test.cpp
  LIBS pelmora_server_storage LABELS sanitize)
pelmora_test(pelmora_server_worker_pool_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/worker_pool_test.cpp
  LIBS pelmora_server_storage LABELS sanitize)
# The thread tests once more as one CTest entry labelled tsan, for the ThreadSanitizer build
# (-DPELMORA_TSAN=ON, then ctest -L tsan).
pelmora_tsan_test(pelmora_server_worker_pool_test)
