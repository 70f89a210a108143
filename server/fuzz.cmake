# The server's libFuzzer targets (scripts/fuzz.sh proxy, server), sources in fuzz/.
pelmora_fuzz(pelmora_server_proxy_protocol_fuzz ${CMAKE_CURRENT_LIST_DIR}/fuzz/proxy_protocol_fuzz.cpp
  pelmora_server_core)
pelmora_fuzz(pelmora_server_fuzz ${CMAKE_CURRENT_LIST_DIR}/fuzz/server_fuzz.cpp pelmora_server_running
  pelmora_net_memory)
