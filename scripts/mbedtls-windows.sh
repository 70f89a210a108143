#!/usr/bin/env bash
# Cross-builds Mbed TLS 2.28 for Windows from Debian's source package, once: the static libraries and
# headers land in BUILD/mbedtls (BUILD defaults to build-windows) and later runs reuse them.
#   scripts/mbedtls-windows.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build="$(realpath -m "${1:-build-windows}")"
prefix="$build/mbedtls"
jobs="${PELMORA_JOBS:-$(nproc)}"
[ -f "$prefix/lib/libmbedtls.a" ] && [ -f "$prefix/include/mbedtls/ssl.h" ] && exit 0

work="$build/mbedtls-src"
bash scripts/debian-source.sh "$build" mbedtls "$work"
version="$(cd "$work/src" && dpkg-parsechangelog -S Version)"
case "$version" in
  2.28.*) ;;
  *) echo "mbedtls-windows.sh: the source package is $version, not 2.28" >&2; exit 1 ;;
esac

cmake -S "$work/src" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_TESTING=OFF -DENABLE_PROGRAMS=OFF \
  -DUSE_SHARED_MBEDTLS_LIBRARY=OFF -DUSE_STATIC_MBEDTLS_LIBRARY=ON -DMBEDTLS_FATAL_WARNINGS=OFF >/dev/null
cmake --build "$work/build" -j "$jobs" >/dev/null
cmake --install "$work/build" >/dev/null
rm -rf "$work"
