#!/usr/bin/env bash
# Short libFuzzer runs of the decoders: builds the fuzz targets with clang into build-fuzz/ and runs the
# group named by $1 for FUZZ_SECONDS seconds per target (default 20 for protocol, 10 for each of the five
# engine targets). Any crash or sanitizer report fails the script.
#   bash scripts/fuzz.sh protocol
#   bash scripts/fuzz.sh engine
# Long runs: FUZZ_SECONDS=3600 bash scripts/fuzz.sh engine
set -euo pipefail
cd "$(dirname "$0")/.."
target="${1:-}"

configure() {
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
  printf '\x00\x00PMSV\x01\x00\x04\x00\x00\x00\x07\x00\x00\x000.11.12' >"$work/corpus/hello"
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

case "$target" in
  protocol) fuzz_protocol ;;
  engine) fuzz_engine ;;
  *) echo "usage: $0 protocol|engine" >&2; exit 2 ;;
esac
