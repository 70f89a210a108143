#!/usr/bin/env bash
# Short libFuzzer runs of the decoders and of the rules: builds the fuzz targets with clang into
# build-fuzz/ and runs the group named by $1 for FUZZ_SECONDS seconds per target (default 20 for
# protocol, 10 for each of the five engine targets, 60 for rules, 10 for proxy, server, lan, game, save,
# client, model, rtc, host and settings). Any crash or sanitizer report fails the script.
#   bash scripts/fuzz.sh protocol
#   bash scripts/fuzz.sh proxy
#   bash scripts/fuzz.sh engine
#   bash scripts/fuzz.sh rules
#   bash scripts/fuzz.sh server
#   bash scripts/fuzz.sh lan
#   bash scripts/fuzz.sh game
#   bash scripts/fuzz.sh save
#   bash scripts/fuzz.sh client
#   bash scripts/fuzz.sh model
#   bash scripts/fuzz.sh rtc
#   bash scripts/fuzz.sh host
#   bash scripts/fuzz.sh settings
#   bash scripts/fuzz.sh all   (the test suite's short runs: every group but rules, side by side)
# Long runs: FUZZ_SECONDS=3600 bash scripts/fuzz.sh engine (or rules)
set -euo pipefail
cd "$(dirname "$0")/.."
target="${1:-}"
# The version the client sends in its Hello, from the one definition in CMakeLists.txt.
version="$(sed -n 's/^project(pelmora VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)"

# le32 N: N as the four bytes of a little-endian u32.
le32() {
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)))"
}

# configure TARGET...: builds what a group runs. With FUZZ_COLLECT set it only appends the targets to
# that file and ends the group; with FUZZ_PREBUILT set they are already built.
configure() {
  if [ -n "${FUZZ_COLLECT:-}" ]; then
    echo "$@" >>"$FUZZ_COLLECT"
    exit 0
  fi
  [ -n "${FUZZ_PREBUILT:-}" ] && return
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMORA_FUZZ=ON >/dev/null
  cmake --build build-fuzz -j "${PELMORA_JOBS:-4}" --target "$@"
}

# run_fuzzer NAME BINARY SECONDS CORPUS DICT: a crashing input is kept in build-fuzz/ as crash-* for replay
# (build-fuzz/FOLDER/BINARY FILE).
run_fuzzer() {
  local name="$1" binary="$2" seconds="$3" corpus="$4" dict="$5"
  local log="build-fuzz/$(basename "$binary").log"
  if ! "$binary" -max_total_time="$seconds" -max_len=65536 -dict="$dict" \
      -artifact_prefix="build-fuzz/" -print_final_stats=1 "$corpus" >"$log" 2>&1; then
    cat "$log"
    echo "fuzz $name: FAILED" >&2
    exit 1
  fi
  grep -E '^(Done|stat::)' "$log"
  echo "fuzz $name: no crash in ${seconds}s"
}

fuzz_protocol() {
  local binary=pelmora_srvproto_fuzz folder=net seconds="${FUZZ_SECONDS:-20}"
  configure "$binary"
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  mkdir "$work/corpus"
  # Seeds: a client Hello, a Signal and a Welcome, so that the run starts inside the message bodies.
  { printf '\x00\x00PMSV\x01\x00\x04\x00\x00\x00'; le32 ${#version}; printf '%s' "$version"; } >"$work/corpus/hello"
  printf '\x10\x00\x01\x00\x00\x00\x01\x02\x00\x00\x00\x00\x02\x00\x00\x00ab\x01\x00\x00\x000' >"$work/corpus/signal"
  printf '\x13\x00\x01\x00\x00\x001\x07\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00s\x00\x00\x00\x00\x01\x00' \
    >"$work/corpus/welcome"
  printf 'kw1="PMSV"\n' >"$work/dict"
  run_fuzzer protocol "build-fuzz/$folder/$binary" "$seconds" "$work/corpus" "$work/dict"
}

# The engine's decoders: action, event, configuration, snapshot and game log, seeded from the
# hand-written fixtures of engine/testdata (hex text, '#' comments).
fuzz_engine() {
  local seconds="${FUZZ_SECONDS:-10}" name
  configure pelmora_action_fuzz pelmora_event_fuzz pelmora_config_fuzz pelmora_snapshot_fuzz pelmora_game_log_fuzz
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  unhex() { perl -e 'local $/; my $t = <>; $t =~ s/#[^\n]*//g; $t =~ s/[^0-9a-fA-F]//g; print pack("H*", $t)' "$1"; }
  for name in action event config snapshot game_log; do mkdir "$work/$name"; done
  for version in 1 2 4; do
    unhex "engine/testdata/snapshot_v$version.hex" >"$work/snapshot/v$version"
    unhex "engine/testdata/gamelog_v$version.hex" >"$work/game_log/v$version"
    { printf '\x0%s' "$version"; unhex "engine/testdata/config_v$version.hex"; } >"$work/config/v$version"
  done
  # The configuration fuzzer takes the format version from its first byte, the action fuzzer too.
  printf '\x00\x02\x02\x2c\x01\x01\x09\x01\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00' \
    >"$work/action/road-discard"
  printf '\x00\x00\x1d\x16\xff\x07\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x05\x06' >"$work/action/progress"
  printf '\x00\x01\x07\x00\x00\x00\x01\x02\x03\x05\x0c\x01\x03\x01\x03\x09\x02\x00\x00\x00\x00\x00\x00\x00\x05\x00\x00\x00' \
    >"$work/event/turn-dice-steal-discard"
  printf 'kw1="PMST"\nkw2="PMLG"\n' >"$work/dict"
  for name in action event config snapshot game_log; do
    run_fuzzer "engine $name" "build-fuzz/engine/pelmora_${name}_fuzz" "$seconds" "$work/$name" "$work/dict"
  done
}

# The rules on hostile states, seeded with real snapshots that the self-check writes at run time: the new
# game and states after 1, 8 and 40 turns of every rule set, sea board, variant and house rule. Each seed
# ends in a u16 0: no action bytes (the fuzzer's input is snapshot, action bytes, their count).
fuzz_rules() {
  local seconds="${FUZZ_SECONDS:-60}" config turns
  configure pelmora_rules_fuzz pelmora-selfcheck
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  mkdir "$work/corpus" "$work/dump"
  # players, points, discard limit, board kind, no custom hexes or ports, rule flags, house rules.
  local configs=(
    040a070000000000000000000000  # base, random board
    030a070100000000000000000000  # base, beginner board, 3 players
    060a070000000000000000000000  # base, 6 players
    040a070000000000000000000100  # keldar
    040a070000000000000000000300  # keldar with the friendly robber
    060a070000000000000000000100  # keldar, 6 players
    040a070300000000000000000000  # tolvane
    040a070400000000000000000000  # brisquel
    040a070500000000000000000000  # archipelago
    040a070000000000000000000e00  # friendly robber, event cards, harbour master
    040a070000000000000000000007  # balanced dice, no early seven, shuffled ports
    040a070000000000000000000008  # no ports
    040a070500000000000000000800  # archipelago, harbour master
    040a070300000000000000000400  # tolvane, event cards
    050a070000000000000000000800  # 5 players, harbour master
  )
  for config in "${configs[@]}"; do
    build-fuzz/engine/pelmora-selfcheck --config "$config" --seeds 7:1 \
      --dump-snapshot "$work/dump/$config-new" >/dev/null 2>&1 || true
    for turns in 1 8 40; do
      build-fuzz/engine/pelmora-selfcheck --config "$config" --seeds 7:1 --max-turns "$turns" \
        --dump-final "$work/dump/$config-$turns" >/dev/null 2>&1 || true
    done
  done
  for dump in "$work"/dump/*; do
    [ -s "$dump" ] && { cat "$dump"; printf '\x00\x00'; } >"$work/corpus/$(basename "$dump")"
  done
  if [ -z "$(ls "$work/corpus")" ]; then
    echo "fuzz rules: the self-check wrote no snapshot" >&2
    exit 1
  fi
  printf 'kw1="PMST"\n' >"$work/dict"
  run_fuzzer rules build-fuzz/engine/pelmora_rules_fuzz "$seconds" "$work/corpus" "$work/dict"
}

# The server's PROXY header parser, seeded with a v1 and a v2 header.
fuzz_proxy() {
  local seconds="${FUZZ_SECONDS:-10}"
  configure pelmora_server_proxy_protocol_fuzz
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  mkdir "$work/corpus"
  printf 'PROXY TCP4 192.0.2.1 192.0.2.2 51000 4242\r\n' >"$work/corpus/v1"
  printf '\r\n\r\n\x00\r\nQUIT\n\x21\x11\x00\x0c\xc0\x00\x02\x01\xc0\x00\x02\x02\xc7\x38\x10\x92' >"$work/corpus/v2"
  printf 'kw1="PROXY "\nkw2="TCP6"\n' >"$work/dict"
  run_fuzzer proxy build-fuzz/server/pelmora_server_proxy_protocol_fuzz "$seconds" "$work/corpus" "$work/dict"
}

# The server object fed frames by one or two fake clients, seeded with a Hello then a guest sign-in and a
# room listing, and with a bare Hello flag and a Register.
fuzz_server() {
  local seconds="${FUZZ_SECONDS:-10}"
  configure pelmora_server_fuzz
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  mkdir "$work/corpus"
  # flags (Hello first from client 0), then head, u16 length, frame: GuestLogin "ab", then ListRooms.
  printf '\x02\x00\x08\x00\x04\x00\x02\x00\x00\x00ab\x02\x02\x00\x0f\x00' >"$work/corpus/guest"
  # no flags: the client's own Hello (protocol 1, revision 0, its version), then Register "abc" "secret12".
  { printf '\x00\x00'; le32 $((16 + ${#version})); printf 'PMSV\x01\x00\x00\x00\x00\x00'; le32 ${#version}
    printf '%s' "$version"; } >"$work/corpus/register"
  printf '\x00\x1d\x00\x01\x00\x03\x00\x00\x00abc\x08\x00\x00\x00secret12\x00\x00\x00\x00\x00\x00\x00\x00' \
    >>"$work/corpus/register"
  printf 'kw1="PMSV"\nkw2="%s"\n' "$version" >"$work/dict"
  run_fuzzer server build-fuzz/server/pelmora_server_fuzz "$seconds" "$work/corpus" "$work/dict"
}

# The LAN beacon decoder, seeded with a beacon: room "K7M2QX", host "Ana", 2 of 4 seats, port 4242.
fuzz_lan() {
  local seconds="${FUZZ_SECONDS:-10}"
  configure pelmora_lan_beacon_fuzz
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  mkdir "$work/corpus"
  printf 'PMLD\x08\x00\x06\x00\x00\x00K7M2QX\x03\x00\x00\x00Ana\x02\x04\x00\x92\x10' >"$work/corpus/beacon"
  printf 'kw1="PMLD"\n' >"$work/dict"
  run_fuzzer lan build-fuzz/net/pelmora_lan_beacon_fuzz "$seconds" "$work/corpus" "$work/dict"
}

# The game protocol decoder at protocol versions 8 and 2, seeded with a Join, a LobbyState of two seats,
# a ResumeData and a StateUpdate of one event.
fuzz_game() {
  local seconds="${FUZZ_SECONDS:-10}"
  configure pelmora_game_message_fuzz
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  mkdir "$work/corpus"
  local config='\x04\x0a\x07\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
  local settings="$config"'\x00\x01\x1e\x00\x0f\x00\x01'
  local seats='\x02\x00\x00\x00\x01\x03\x00\x00\x00Ann\x01\x00\x01\x02\x05\x00\x00\x00Bot 2\x01\x00\x02'
  printf '\x00\x00PMNP\x08\x00\x04\x00\x00\x00\x06\x00\x00\x00ABC234\x03\x00\x00\x00Ann' >"$work/corpus/join"
  printf '\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x94\x10' >>"$work/corpus/join"
  printf '\x03\x00\x06\x00\x00\x00K7M2QX'"$settings$seats"'\x00\x01\x01\x0d\x00\x00\x0010.0.0.2:4244' \
    >"$work/corpus/lobby"
  printf '\x0a\x00\x00\x00\x00\x00'"$settings"'\x05\x00\x00\x00\x00\x00\x00\x00'"$seats"'\x00\x00\x00\x00' \
    >"$work/corpus/resume"
  printf '\x05\x00\x01\x00\x00\x00\x00\x01\x09\x00\x00\x00\x04\x00\x00\x00PMST' >"$work/corpus/update"
  printf 'kw1="PMNP"\nkw2="PMST"\nkw3="PMLG"\n' >"$work/dict"
  run_fuzzer game build-fuzz/client/pelmora_game_message_fuzz "$seconds" "$work/corpus" "$work/dict"
}

# The save-file reader, seeded with a hosted game of two seats and no actions yet, in format versions 2
# and 1 (whose ResumeData has no level bytes), and with the replay of 300 actions of a bot game that the
# session benchmark writes.
fuzz_save() {
  local seconds="${FUZZ_SECONDS:-10}"
  configure pelmora_save_file_fuzz pelmora-session-bench
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  mkdir "$work/corpus"
  local config='\x02\x0a\x07\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
  local seed='\x2a\x00\x00\x00\x00\x00\x00\x00'
  local log='PMLG\x04\x00\x00\x00'"$config$seed"'\x00\x00\x00\x00'
  local head='\x01\x00\xb9\x55\x69\x00\x00\x00\x00\x00'  # kind 1, time, seat 0
  # v2: ResumeData of 99 bytes (room code, settings with the level, seed, two seats with levels, two tokens).
  { printf 'PMSG\x02\x00'"$head"'\x63\x00\x00\x00'
    printf '\x0a\x00\x06\x00\x00\x00ABC234'"$config"'\x00\x01\x1e\x00\x00\x00\x01'"$seed"
    printf '\x02\x00\x00\x00\x01\x01\x00\x00\x00A\x01\x00\x01\x02\x01\x00\x00\x00B\x01\x00\x02\x02\x00\x00\x00'
    printf '\x11%.0s' {1..16}; printf '\x22%.0s' {1..16}
    printf '\x22\x00\x00\x00'"$log"; } >"$work/corpus/v2"
  # v1: the same without the three level bytes, and no tokens.
  { printf 'PMSG\x01\x00'"$head"'\x40\x00\x00\x00'
    printf '\x0a\x00\x06\x00\x00\x00ABC234'"$config"'\x00\x01\x1e\x00\x00\x00'"$seed"
    printf '\x02\x00\x00\x00\x01\x01\x00\x00\x00A\x01\x00\x02\x01\x00\x00\x00B\x01\x00\x00\x00\x00\x00'
    printf '\x22\x00\x00\x00'"$log"; } >"$work/corpus/v1"
  build-fuzz/client/pelmora-session-bench 300 --save-file "$work/corpus/game"
  printf 'kw1="PMSG"\nkw2="PMLG"\n' >"$work/dict"
  run_fuzzer save build-fuzz/client/pelmora_save_file_fuzz "$seconds" "$work/corpus" "$work/dict"
}

# The server client fed frames by a hostile server between client operations, seeded with a Welcome, an
# update, a listening channel, a relayed offer for it and a signal the channel sends.
fuzz_client() {
  local seconds="${FUZZ_SECONDS:-10}"
  configure pelmora_srvclient_fuzz
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  mkdir "$work/corpus"
  # Operations (net/fuzz/server_client_fuzz.cpp): 0 a frame (u16 length, then the frame): Welcome "1", client id 7,
  # no ICE server, motd "s"; 2 an update of 0.25 s; 6 a listening channel; 0 a Signal from peer 1, session 5,
  # an offer; 2 an update; 7 channel 0 sends an answer to peer 2.
  printf '\x00\x16\x00\x13\x00\x01\x00\x00\x001\x07\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00s\x01\x00' \
    >"$work/corpus/welcome"
  printf '\x02\x01\x06\x01\x00\x1c\x00\x10\x00\x01\x00\x00\x00\x00\x05\x00\x00\x00\x00\x03\x00\x00\x00sdp' \
    >>"$work/corpus/welcome"
  printf '\x05\x00\x00\x00offer\x02\x00\x07\x00\x00\x00\x05\x00\x02\x00' >>"$work/corpus/welcome"
  printf 'kw1="offer"\nkw2="answer"\n' >"$work/dict"
  run_fuzzer client build-fuzz/net/pelmora_srvclient_fuzz "$seconds" "$work/corpus" "$work/dict"
}

# Model files: a glTF binary (first byte even) or OBJ text and MTL text split at a NUL (first byte odd),
# seeded with a small .glb of one indexed, coloured triangle and an OBJ with a material library.
fuzz_model() {
  local seconds="${FUZZ_SECONDS:-10}"
  configure pelmora_gfx_model_fuzz
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  mkdir "$work/corpus"
  local json='{"asset":{"version":"2.0"},"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0,"translation":[1,0,0],"children":[1]},{"mesh":0}],"materials":[{"pbrMetallicRoughness":{"baseColorFactor":[1,0.5,0,1]}}],"meshes":[{"primitives":[{"attributes":{"POSITION":0,"COLOR_0":1},"indices":2,"material":0}]}],"buffers":[{"byteLength":56}],"bufferViews":[{"buffer":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":12},{"buffer":0,"byteOffset":48,"byteLength":6}],"accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"},{"bufferView":1,"componentType":5121,"normalized":true,"count":3,"type":"VEC4"},{"bufferView":2,"componentType":5123,"count":3,"type":"SCALAR"}]}'
  python3 - "$work/corpus/glb" "$json" <<'PY'
import struct, sys
path, json = sys.argv[1], sys.argv[2].encode()
json += b" " * (-len(json) % 4)
binary = struct.pack("<9f", 0, 0, 0, 1, 0, 0, 0, 1, 0) + bytes([255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255])
binary += struct.pack("<3H", 0, 1, 2) + b"\0\0"
body = struct.pack("<I", len(json)) + b"JSON" + json + struct.pack("<I", len(binary)) + b"BIN\0" + binary
open(path, "wb").write(b"\0" + b"glTF" + struct.pack("<II", 2, 12 + len(body)) + body)
PY
  printf '\x01mtllib m.mtl\nv 0 0 0 1 0 0\nv 1 0 0 0 1 0\nv 1 1 0 0 0 1\nv 0 1 0\nvn 0 0 1\nusemtl red\nf 1//1 2//1 3//1\nf 1 2 3 4\n\0newmtl red\nKd 1 0 0\n' \
    >"$work/corpus/obj"
  printf 'kw1="glTF"\nkw2="JSON"\nkw3="BIN\\x00"\nkw4="\\"accessors\\""\nkw5="\\"bufferView\\""\nkw6="usemtl"\nkw7="newmtl"\nkw8="\\"componentType\\""\n' >"$work/dict"
  run_fuzzer model build-fuzz/client/gfx/pelmora_gfx_model_fuzz "$seconds" "$work/corpus" "$work/dict"
}

# The WebRTC backend's SDP and candidate translation and the ICE URL list, seeded with an offer, a
# candidate with its mid and two URLs (fields apart by NUL bytes).
fuzz_rtc() {
  local seconds="${FUZZ_SECONDS:-10}"
  configure pelmora_rtc_translation_fuzz
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  mkdir "$work/corpus"
  printf 'v=0\r\no=- 1 0 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\nm=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\na=mid:0\r\na=max-message-size:65536\r\n\0a=candidate:1 1 UDP 2015363327 127.0.0.1 40000 typ host\0000\0stun:127.0.0.1:3478\nturn:u:p@[::1]:3479?transport=tcp' \
    >"$work/corpus/offer"
  printf 'kw1="a=mid:"\nkw2="a=max-message-size:"\nkw3="a=pelmora-split"\nkw4="m=application"\nkw5="candidate:"\nkw6="turns:"\n' >"$work/dict"
  run_fuzzer rtc build-fuzz/net/pelmora_rtc_translation_fuzz "$seconds" "$work/corpus" "$work/dict"
}

# The game host fed frames by in-memory players, seeded with chat and a rename in the lobby, with an
# action, a ping and a leave in a started game, and with a raw Join.
fuzz_host() {
  local seconds="${FUZZ_SECONDS:-10}"
  configure pelmora_host_fuzz
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  mkdir "$work/corpus"
  # flags: two players that join first; then player 0 chats "hi" and player 1 renames itself "Bo".
  printf '\x05\x00\x09\x00\x0d\x00\x02\x00\x00\x00hi\xff\x01\x08\x00\x04\x00\x02\x00\x00\x00Bo' >"$work/corpus/lobby"
  # flags: two players that join, bots on the free seats, started, migrate mode; a roll after 2 s, a
  # ping and a leave.
  printf '\x1d\x10\x04\x00\x06\x00\x00\x00\x01\x06\x00\x08\x00\x01\x00\x00\x00\x01\x02\x00\x0c\x00' >"$work/corpus/started"
  # no flags: player 0 sends its own Join for room K7M2QX as "Ann".
  printf '\x00\x00\x2f\x00\x00\x00PMNP\x08\x00\x04\x00\x00\x00\x06\x00\x00\x00K7M2QX\x03\x00\x00\x00Ann' >"$work/corpus/join"
  printf '\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00' >>"$work/corpus/join"
  printf 'kw1="PMNP"\nkw2="K7M2QX"\n' >"$work/dict"
  run_fuzzer host build-fuzz/client/pelmora_host_fuzz "$seconds" "$work/corpus" "$work/dict"
}

# The settings file and language file parser, seeded with a whole settings file (byte order mark, CRLF
# line ends, escapes) and a language file with placeholders.
fuzz_settings() {
  local seconds="${FUZZ_SECONDS:-10}"
  configure pelmora_settings_fuzz
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  mkdir "$work/corpus"
  printf '\xef\xbb\xbf# R\xc3\xa9glages\r\nplayer_name = Ana\\\\B\\n\r\norbit_camera = 1\r\nserver_port = 4443\r\n' >"$work/corpus/settings"
  printf 'server_tls = 0\r\nice_servers = stun:a , turn:u:p=w@b\r\nlanguage = fr\r\nui_scale = 500\r\nfps_limit = 45\r\n' >>"$work/corpus/settings"
  printf 'board_style = -2\naccount_token = %s\n' "$(printf 'ab%.0s' {1..32})" >>"$work/corpus/settings"
  printf 'menu.quit = Quitter\n  # comment\ngame.won = {0} gagne avec {1} points\nkey = a = b\n= x\nempty =\n' >"$work/corpus/lang"
  printf 'kw1="player_name = "\nkw2="server_port = "\nkw3="language = "\nkw4="\\\\n"\nkw5="{0}"\nkw6="\\xef\\xbb\\xbf"\n' >"$work/dict"
  run_fuzzer settings build-fuzz/client/pelmora_settings_fuzz "$seconds" "$work/corpus" "$work/dict"
}

# The suite's short runs: every group's targets built in one go, then the groups side by side (each
# libFuzzer run is one process), as many at a time as PELMORA_JOBS; their output in order at the end.
# protocol runs 15 s a target, the others 10, unless FUZZ_SECONDS says otherwise.
fuzz_all() {
  local groups=(protocol engine proxy lan server game save client model rtc host settings)
  local jobs="${PELMORA_JOBS:-$(nproc)}" group failed=()
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  for group in "${groups[@]}"; do
    FUZZ_COLLECT="$work/targets" bash "$0" "$group"
  done
  # shellcheck disable=SC2046
  configure $(cat "$work/targets")
  for group in "${groups[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    local seconds="${FUZZ_SECONDS:-10}"
    [ "$group" = protocol ] && seconds="${FUZZ_SECONDS:-15}"
    ( if FUZZ_PREBUILT=1 FUZZ_SECONDS="$seconds" bash "$0" "$group" >"$work/$group.log" 2>&1; then
        echo ok >"$work/$group.status"
      else
        echo failed >"$work/$group.status"
      fi ) &
  done
  wait
  for group in "${groups[@]}"; do
    cat "$work/$group.log"
    [ "$(cat "$work/$group.status" 2>/dev/null)" = ok ] || failed+=("$group")
  done
  if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: failed groups: ${failed[*]}" >&2
    exit 1
  fi
  echo "fuzz: all ${#groups[@]} groups ran without a crash"
}

case "$target" in
  all) fuzz_all ;;
  protocol) fuzz_protocol ;;
  proxy) fuzz_proxy ;;
  engine) fuzz_engine ;;
  rules) fuzz_rules ;;
  server) fuzz_server ;;
  lan) fuzz_lan ;;
  game) fuzz_game ;;
  save) fuzz_save ;;
  client) fuzz_client ;;
  model) fuzz_model ;;
  rtc) fuzz_rtc ;;
  host) fuzz_host ;;
  settings) fuzz_settings ;;
  *) echo "usage: $0 all|protocol|proxy|engine|rules|server|lan|game|save|client|model|rtc|host|settings" >&2; exit 2 ;;
esac
