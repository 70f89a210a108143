#!/usr/bin/env bash
# Sets the machine up, builds everything and runs the main job: the engine self-check, then the game
# server on this machine with a local data folder (data/) holding its SQLite database and backups.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build

./build/engine/pelmora-selfcheck --seeds 0:100

mkdir -p data
if [ ! -f data/server.ini ]; then
  cat >data/server.ini <<INI
; Local server for trying pelmora on this machine: loopback only, without TLS.
[server]
bind = 127.0.0.1
port = 4242
tls = false

[database]
path = data/pelmora.db
backup_dir = data/backups
INI
fi

./build/server/pelmora-server --config data/server.ini &
server=$!
trap 'kill -TERM "$server" 2>/dev/null; wait "$server"' INT TERM
for _ in 1 2 3 4 5 6 7 8 9 10; do
  ./build/server/pelmora-server --config data/server.ini --healthcheck >/dev/null 2>&1 && break
  sleep 0.5
done
./build/server/pelmora-server --config data/server.ini --healthcheck
echo "pelmora-server is running on 127.0.0.1:4242 with its database in data/ (Ctrl-C stops it)"
wait "$server"
