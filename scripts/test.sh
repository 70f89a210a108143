#!/usr/bin/env bash
# Sets the machine up, builds everything and runs the whole test suite: the normal build; the engine,
# codec and storage tests again under AddressSanitizer and UBSan; the thread tests under ThreadSanitizer;
# the headless libraries cross-built for Windows and tested under wine; short fuzz runs of the decoders.
# Each step prints how long it took. PELMORA_JOBS limits the parallel jobs (default: the cores).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${PELMORA_JOBS:-$(nproc)}"
export PELMORA_JOBS="$jobs"
suite_start=$SECONDS
# step NAME COMMAND...: runs one step and says how long it took.
step() {
  local name="$1" start=$SECONDS
  shift
  "$@"
  echo "== step $name: $((SECONDS - start)) s (suite so far $((SECONDS - suite_start)) s)"
}

step setup bash scripts/setup.sh
step build bash scripts/build.sh build
step tests ctest --test-dir build -j "$jobs" --output-on-failure --timeout 600 -LE '^ui$'
# The screen tests: the client under Xvfb, driven by xdotool, each test on a display of its own.
step screen-tests ctest --test-dir build -j "$jobs" --output-on-failure --timeout 600 -L '^ui$'

step sanitizer-build bash scripts/build.sh build-asan -DPELMORA_SANITIZE=ON
step sanitizer-tests ctest --test-dir build-asan -j "$jobs" --output-on-failure --timeout 900 -L sanitize

tsan_build() {
  cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMORA_TSAN=ON >/dev/null
  cmake --build build-tsan -j "$jobs" --target pelmora_server_worker_pool_test pelmora_gfx_audio_test \
    pelmora_client_audio_player_test pelmora_rtc_test pelmora_rtc_webrtcbin_test
}
step tsan-build tsan_build
step tsan-tests ctest --test-dir build-tsan -j "$jobs" --output-on-failure --timeout 600 -L tsan

step windows bash scripts/windows.sh

# Short runs of every fuzz group, side by side (the long runs are the README's commands).
step fuzz bash scripts/fuzz.sh all
echo "== suite: $((SECONDS - suite_start)) s"
