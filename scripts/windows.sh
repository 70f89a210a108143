#!/usr/bin/env bash
# The Windows step of the test suite: cross-builds the libraries, their tests and pelmora-client with
# mingw-w64 into build-windows/ and runs them under wine, then compares the self-check dumps and the
# client's screenshot of the Windows programs with those of the native ones (built in build/ when
# missing). GUI tests run on virtual X displays of their own, which wine draws on through GLX.
#   scripts/windows.sh            (PELMORA_JOBS limits the parallel jobs)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
jobs="${PELMORA_JOBS:-$(nproc)}"
build="$root/build-windows"
bash scripts/setup.sh
mkdir -p "$build"

# One wine prefix in the build folder, made before any test runs: tests that started wine on a missing
# prefix at the same time would each try to make it. A crash must not exit 0 (no debugger, no dialog).
export WINEPREFIX="$build/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
export WINEARCH=win64
unset DISPLAY
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  # Debian's wine leaves the server folder of the prefix in the temporary directory; other prefixes'
  # folders beside it are left alone.
  if [ -d "$WINEPREFIX" ]; then
    local tmp="${TMPDIR:-/tmp}/.wine-$(id -u)"
    rm -rf "$tmp/server-$(printf '%x-%x' "$(stat -c %d "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")"
    rmdir "$tmp" 2>/dev/null || true
  fi
}
trap cleanup EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  rm -rf "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 </dev/null
fi
# One server for the whole run, kept until the cleanup and started with no open output: a server that
# a test's wine started would hold that test's output pipe open after the test ended, and CTest would
# wait for it.
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
wineserver -p >/dev/null 2>&1 </dev/null
# The first program of a session also starts wine's own background services, which keep whatever
# output they were given: start them here, on no output.
wine cmd /c exit >/dev/null 2>&1 </dev/null

bash scripts/mbedtls-windows.sh "$build"
bash scripts/sdl2-windows.sh "$build"

native="$root/build/engine/pelmora-selfcheck"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs" --target pelmora-selfcheck pelmora-client >/dev/null

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMBEDTLS_INCLUDE_DIR="$build/mbedtls/include" -DMBEDTLS_LIBRARY="$build/mbedtls/lib/libmbedtls.a" \
  -DMBEDX509_LIBRARY="$build/mbedtls/lib/libmbedx509.a" -DMBEDCRYPTO_LIBRARY="$build/mbedtls/lib/libmbedcrypto.a" \
  -DSDL2_DIR="$build/sdl2/lib/cmake/SDL2" \
  -DPELMORA_NATIVE_SELFCHECK="$native" -DPELMORA_NATIVE_CLIENT="$root/build/client/pelmora-client" >/dev/null
cmake --build "$build" -j "$jobs"
# A test process that wine fails to start under a full ctest -j ends at once with nothing run (seen once
# in a few hundred starts); a test that failed is run again once, so only a failure that repeats counts.
# The client's screenshot comparison is not among them: it runs once, after the others.
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 600 --repeat until-pass:2 -E '^ClientWindowsScreenshot$'
ctest --test-dir "$build" --output-on-failure --timeout 600 -R '^ClientWindowsScreenshot$' --no-tests=error
