#!/usr/bin/env bash
# Sets the machine up, builds everything and runs the whole test suite: the normal build; the engine,
# codec and storage tests again under AddressSanitizer and UBSan; the thread tests under ThreadSanitizer;
# the headless libraries cross-built for Windows and tested under wine; short fuzz runs of the decoders.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${PELMORA_JOBS:-$(nproc)}"
bash scripts/setup.sh
bash scripts/build.sh build
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 600 -LE '^ui$'
# The screen tests: the client under Xvfb, driven by xdotool, each test on a display of its own.
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 600 -L '^ui$'

bash scripts/build.sh build-asan -DPELMORA_SANITIZE=ON
ctest --test-dir build-asan -j "$jobs" --output-on-failure --timeout 900 -L sanitize

cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMORA_TSAN=ON >/dev/null
cmake --build build-tsan -j "$jobs" --target pelmora_server_worker_pool_test pelmora_gfx_audio_test \
  pelmora_client_audio_player_test pelmora_rtc_test pelmora_rtc_webrtcbin_test
ctest --test-dir build-tsan -j "$jobs" --output-on-failure --timeout 600 -L tsan

PELMORA_JOBS="$jobs" bash scripts/windows.sh

FUZZ_SECONDS="${FUZZ_SECONDS:-15}" bash scripts/fuzz.sh protocol
FUZZ_SECONDS="${FUZZ_SECONDS:-10}" bash scripts/fuzz.sh engine
FUZZ_SECONDS="${FUZZ_SECONDS:-10}" bash scripts/fuzz.sh proxy
FUZZ_SECONDS="${FUZZ_SECONDS:-10}" bash scripts/fuzz.sh lan
FUZZ_SECONDS="${FUZZ_SECONDS:-10}" bash scripts/fuzz.sh server
FUZZ_SECONDS="${FUZZ_SECONDS:-10}" bash scripts/fuzz.sh game
FUZZ_SECONDS="${FUZZ_SECONDS:-10}" bash scripts/fuzz.sh save
FUZZ_SECONDS="${FUZZ_SECONDS:-10}" bash scripts/fuzz.sh client
FUZZ_SECONDS="${FUZZ_SECONDS:-10}" bash scripts/fuzz.sh model
FUZZ_SECONDS="${FUZZ_SECONDS:-10}" bash scripts/fuzz.sh rtc
FUZZ_SECONDS="${FUZZ_SECONDS:-10}" bash scripts/fuzz.sh host
FUZZ_SECONDS="${FUZZ_SECONDS:-10}" bash scripts/fuzz.sh settings
