#!/usr/bin/env bash
# pelmora-client.exe under wine on a virtual display, started as a player would: 120 frames (two seconds)
# of the first screen, then a screenshot. The picture must have the window's size, must not be one flat colour,
# and must match the screenshot that the native program takes of the same frames, up to a few pixels of
# rasterisation noise: the Windows build draws what the Linux build draws.
#   windows_client_smoke_test.sh WINE CLIENT_EXE NATIVE_CLIENT [FOLDER]
# FOLDER (default $PELMORA_SCREENSHOTS, if set) keeps both screenshots and, when they differ, a picture
# of where they differ.
# Each program runs on a virtual display of its own with the pointer in the bottom-right corner, over no
# widget. Parking it once before the start is not enough under wine: a new window first gets the pointer
# position that wine's session last knew, which need not be this display's (the first run of a session
# drew the saves button hovered, as with the pointer in the middle of the screen). So the pointer keeps
# moving between two pixels of the corner while the program runs: every move is an event that tells the
# program where the pointer really is, and the frames before the screenshot leave time for one to arrive. The wine prefix is the one the Windows step
# set up (WINEPREFIX); the program's data folder in it is emptied first.
set -euo pipefail
wine="$1"
client="$2"
native="$3"
keep="${4:-${PELMORA_SCREENSHOTS:-}}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# Both programs read the same language from the environment.
onDisplay() {
  env LC_ALL=fr_FR.UTF-8 LANG=fr_FR.UTF-8 xvfb-run -a -s "-screen 0 1280x720x24 -noreset" sh -c '
    xdotool mousemove 1279 719 || exit 1
    while :; do
      xdotool mousemove 1278 718; sleep 0.05; xdotool mousemove 1279 719; sleep 0.05
    done >/dev/null 2>&1 &
    mover=$!
    status=0
    "$@" || status=$?
    kill "$mover"
    exit "$status"' sh "$@"
}

appdata="$("$wine" cmd /c echo '%APPDATA%' 2>/dev/null | tr -d '\r')"
[ -n "$appdata" ] || fail "no APPDATA in the wine prefix"
rm -rf "$(winepath -u "$appdata" 2>/dev/null)/pelmora"

onDisplay "$wine" "$client" --new-instance --no-register --frames 120 --screenshot "Z:$work/windows.png" \
  >"$work/windows.out" 2>&1 || fail "the Windows program failed: $(cat "$work/windows.out")"
[ -s "$work/windows.png" ] || fail "the Windows program wrote no screenshot: $(cat "$work/windows.out")"
mkdir -p "$work/home"
HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" \
  onDisplay "$native" --new-instance --no-register --frames 120 --screenshot "$work/native.png" \
  >"$work/native.out" 2>&1 || fail "the native program failed: $(cat "$work/native.out")"

read -r width height colours < <(identify -format '%w %h %k\n' "$work/windows.png")
read -r nativeWidth nativeHeight _ < <(identify -format '%w %h %k\n' "$work/native.png")
[ "$width x $height" = "$nativeWidth x $nativeHeight" ] ||
  fail "screenshot of ${width}x$height, the native one is ${nativeWidth}x$nativeHeight"
[ "$width" -ge 640 ] && [ "$height" -ge 480 ] || fail "screenshot of only ${width}x$height"
# Text, a gradient and panels: a drawn screen has thousands of colours, a blank or cleared one a few.
[ "$colours" -ge 500 ] || fail "only $colours colours in the screenshot"
different="$(compare -metric AE -fuzz 4% "$work/windows.png" "$work/native.png" "$work/difference.png" 2>&1 || true)"
different="${different%%.*}"
if [ -n "$keep" ]; then
  mkdir -p "$keep"
  cp "$work/windows.png" "$keep/windows_client_windows.png"
  cp "$work/native.png" "$keep/windows_client_native.png"
  if [ -f "$work/difference.png" ] && [ "$different" != 0 ]; then
    cp "$work/difference.png" "$keep/windows_client_difference.png"
  fi
fi
case "$different" in
  ''|*[!0-9]*) fail "the screenshots cannot be compared: $different" ;;
esac
[ "$different" -le $((width * height / 200)) ] ||
  fail "$different of $((width * height)) pixels differ from the native program's screenshot"
echo "screenshot ${width}x$height, $colours colours, $different pixels off the native one"
