#!/usr/bin/env bash
# Sets the machine up, builds everything and runs the whole test suite:
# the normal build, then the engine and codec tests again under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build
ctest --test-dir build -j "${PELMORA_JOBS:-$(nproc)}" --output-on-failure --timeout 600
bash scripts/build.sh build-asan -DPELMORA_SANITIZE=ON
ctest --test-dir build-asan -j "${PELMORA_JOBS:-$(nproc)}" --output-on-failure --timeout 900 -L sanitize
