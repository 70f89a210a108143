#!/usr/bin/env bash
# Sets the machine up, builds everything and runs the main job: until the client exists, the engine
# self-check over the default seeds (extra arguments go to pelmora-selfcheck).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build
echo "build complete"
build/engine/pelmora-selfcheck "$@"
