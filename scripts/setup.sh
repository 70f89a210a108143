#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the project needs.
# This list is the one place where the project's dependencies are named.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git ccache
  googletest libgtest-dev libgmock-dev
  clang libclang-rt-14-dev
  libsqlite3-dev sqlite3
  libsodium-dev
  libmbedtls-dev
  openssl haproxy
  iproute2
  libgstreamer1.0-dev libgstreamer-plugins-bad1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-bad
  gstreamer1.0-nice libnice-dev chromium
  libsdl2-dev libepoxy-dev libstb-dev libgl1-mesa-dri xvfb xauth xdotool xclip
  libtinygltf-dev libtinyobjloader-dev fonts-noto-core imagemagick python3
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine wine64 dpkg-dev nlohmann-json3-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
