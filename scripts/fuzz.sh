#!/usr/bin/env bash
# Short libFuzzer runs of the decoders: builds the fuzz targets with clang into build-fuzz/ and runs the
# one named by $1 for FUZZ_SECONDS seconds (default 20). Any crash or sanitizer report fails the script.
#   bash scripts/fuzz.sh protocol
set -euo pipefail
cd "$(dirname "$0")/.."
target="${1:-}"
seconds="${FUZZ_SECONDS:-20}"
case "$target" in
  protocol) binary=pelmora_srvproto_fuzz; folder=net ;;
  *) echo "usage: $0 protocol" >&2; exit 2 ;;
esac

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMORA_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "${PELMORA_JOBS:-4}" --target "$binary"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
# Seeds: a client Hello, a Signal and a Welcome, so that the run starts inside the message bodies.
printf '\x00\x00PMSV\x01\x00\x04\x00\x00\x00\x07\x00\x00\x000.11.12' >"$work/corpus/hello"
printf '\x10\x00\x01\x00\x00\x00\x01\x02\x00\x00\x00\x00\x02\x00\x00\x00ab\x01\x00\x00\x000' >"$work/corpus/signal"
printf '\x13\x00\x01\x00\x00\x001\x07\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00s\x00\x00\x00\x00\x01\x00' \
  >"$work/corpus/welcome"
printf 'kw1="PMSV"\n' >"$work/dict"

# A crashing input is kept in build-fuzz/ as crash-* for replay: build-fuzz/$folder/$binary FILE
log="build-fuzz/$binary.log"
if ! "build-fuzz/$folder/$binary" -max_total_time="$seconds" -max_len=65536 -dict="$work/dict" \
    -artifact_prefix="build-fuzz/" -print_final_stats=1 "$work/corpus" >"$log" 2>&1; then
  cat "$log"
  echo "fuzz $target: FAILED" >&2
  exit 1
fi
grep -E '^(Done|stat::)' "$log"
echo "fuzz $target: no crash in ${seconds}s"
