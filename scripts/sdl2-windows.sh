#!/usr/bin/env bash
# Cross-builds SDL2 for Windows from Debian's source package, once: the static library, its headers and
# its CMake package land in BUILD/sdl2 (BUILD defaults to build-windows) and later runs reuse them.
#   scripts/sdl2-windows.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build="$(realpath -m "${1:-build-windows}")"
prefix="$build/sdl2"
jobs="${PELMORA_JOBS:-$(nproc)}"
[ -f "$prefix/lib/libSDL2.a" ] && [ -f "$prefix/lib/cmake/SDL2/SDL2Config.cmake" ] && exit 0

work="$build/sdl2-src"
bash scripts/debian-source.sh "$build" libsdl2 "$work"
version="$(cd "$work/src" && dpkg-parsechangelog -S Version)"
case "$version" in
  2.*) ;;
  *) echo "sdl2-windows.sh: the source package is $version, not SDL 2" >&2; exit 1 ;;
esac

rm -rf "$prefix"
cmake -S "$work/src" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON \
  -DSDL_TEST=OFF >/dev/null
cmake --build "$work/build" -j "$jobs" >/dev/null
cmake --install "$work/build" >/dev/null
rm -rf "$work"
