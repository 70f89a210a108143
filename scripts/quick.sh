#!/usr/bin/env bash
# The daily loop: builds build/ and runs every test that needs no display, no wine and no sanitizer
# (all but the screen tests). The whole suite is scripts/test.sh.
#   bash scripts/quick.sh [CTEST ARGS...]   e.g. bash scripts/quick.sh -R Board
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${PELMORA_JOBS:-$(nproc)}"
bash scripts/setup.sh
bash scripts/build.sh build
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 600 -LE '^ui$' "$@"
