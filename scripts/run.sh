#!/usr/bin/env bash
# Sets the machine up, builds everything and runs the main job: the engine self-check, then the game
# server on this machine with a local data folder (data/) holding its SQLite database and backups, then
# the client: in a window pointed at that server when there is a display, else a demonstration game on
# a virtual display whose picture goes to data/demo.png.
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

[webrtc]
ice_servers =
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

# One short online game through the local server: a host and a player, both signed in as guests and
# played by bots, over a WebRTC data channel on loopback candidates with no ICE server; the host's LAN
# beacon goes to 127.0.0.1 only.
netplay_dir="$(mktemp -d)"
common=(--server 127.0.0.1:4242 --no-tls --ice none --rtc-local-address 127.0.0.1 --beacon-to 127.0.0.1
        --bot-delay 0 --timeout 90)
./build/client/pelmora-netplay host --seats h,h,b --guest Hote "${common[@]}" \
  >"$netplay_dir/host.out" 2>"$netplay_dir/host.err" &
host_pid=$!
code=""
for _ in $(seq 1 100); do
  code="$(awk '$1 == "room" { print $2; exit }' "$netplay_dir/host.out")"
  [ -n "$code" ] && break
  kill -0 "$host_pid" 2>/dev/null || break
  sleep 0.2
done
player_status=1
if [ -n "$code" ]; then
  ./build/client/pelmora-netplay join --online "$code" --guest Joueur "${common[@]}" \
    >"$netplay_dir/player.out" 2>"$netplay_dir/player.err" && player_status=0
fi
host_status=0
wait "$host_pid" || host_status=$?
if [ "$host_status" -ne 0 ] || [ "$player_status" -ne 0 ] ||
   ! grep -q '^result ' "$netplay_dir/host.out" || ! grep -q '^result ' "$netplay_dir/player.out"; then
  echo "the online game between two pelmora-netplay processes failed:" >&2
  for who in host player; do
    echo "--- $who" >&2
    tail -n 5 "$netplay_dir/$who.out" "$netplay_dir/$who.err" >&2 2>/dev/null || true
  done
  kill -TERM "$server" 2>/dev/null
  wait "$server" || true
  exit 1
fi
echo "host:   $(grep '^result ' "$netplay_dir/host.out")"
echo "player: $(grep '^result ' "$netplay_dir/player.out")"
rm -rf "$netplay_dir"

# The client, pointed at this local server: its settings, saves and replays live under data/client/.
client_config="$PWD/data/client"
mkdir -p "$client_config/pelmora"
if [ ! -f "$client_config/pelmora/settings.ini" ]; then
  cat >"$client_config/pelmora/settings.ini" <<INI
server_host = 127.0.0.1
server_port = 4242
server_tls = 0
INI
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "pelmora-server is running on 127.0.0.1:4242; starting pelmora-client (closing its window stops both)"
  XDG_CONFIG_HOME="$client_config" ./build/client/pelmora-client --no-register || true
  kill -TERM "$server" 2>/dev/null
  wait "$server" || true
  exit 0
fi
# No display: a demonstration game on a virtual one, its picture saved after five seconds of play.
XDG_CONFIG_HOME="$client_config" xvfb-run -a -s "-screen 0 1280x720x24" \
  ./build/client/pelmora-client --new-instance --no-register --demo --seed 7 --frames 300 \
  --screenshot "$PWD/data/demo.png"
echo "no display here: a demonstration game of pelmora-client ran on a virtual one; its picture is data/demo.png"
echo "pelmora-server is running on 127.0.0.1:4242 with its database in data/ (Ctrl-C stops it)"
wait "$server"
