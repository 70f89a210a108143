#!/usr/bin/env bash
# Configures and builds the project into build/ (or the folder given as $1), in parallel. Where ccache
# is installed (scripts/setup.sh installs it) the compilers go through it, so a tree built again, or a
# second checkout, takes the objects it already made.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}"
shift || true
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
cmake --build "$dir" -j "${PELMORA_JOBS:-$(nproc)}"
