#!/usr/bin/env bash
# Takes the pictures of docs/ again from the current build: the main menu, the settings and rules dialogs,
# a base game, a sea game, the four board styles, the dice, the cards and the model sheet.
# Usage: bash scripts/pictures.sh [BUILD_DIR] (default build; the programs must be built).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
client="$build/client/pelmora-client"
boardshot="$build/client/render/pelmora-boardshot"
for program in "$client" "$boardshot"; do
  [ -x "$program" ] || { echo "pictures.sh: $program is not built (cmake --build $build)" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The frame clock steps 1/60 s a frame without waiting, so a picture taken at frame N is the same each run.
export PELMORA_GFX_FIXED_FRAME_TIME=0.016
export LP_NUM_THREADS=2 SDL_AUDIODRIVER=dummy

# A demonstration game (bots only, nothing saved) on a virtual display of its own, in English, with a
# configuration folder of its own so the user's settings are neither read nor changed.
demo() {
  local out="$1"; shift
  local config="$work/config-$(basename "$out" .png)"
  mkdir -p "$config/pelmora"
  printf 'language = en\nserver_host = 127.0.0.1\nserver_port = 9\nserver_tls = 0\n' > "$config/pelmora/settings.ini"
  XDG_CONFIG_HOME="$config" xvfb-run -a -s "-screen 0 1280x720x24" \
    "$client" --new-instance --no-register --demo "$@" --screenshot "$PWD/$out" > "$work/client.log" 2>&1 ||
    { cat "$work/client.log" >&2; echo "pictures.sh: $out was not taken" >&2; exit 1; }
  echo "$out"
}

demo docs/game-base.png --seed 7 --fast-forward 160 --frames 240
demo docs/game-sea.png --seed 7 --board tolvane --fast-forward 160 --frames 240

# The menu and its dialogs through the screen tests' driver: the real window under Xvfb, clicked with
# xdotool where the frame probe says each button is.
PELMORA_CLIENT="$client" PELMORA_SCREENSHOTS="$work/shots" PYTHONPATH=client/testing PYTHONDONTWRITEBYTECODE=1 \
  python3 - <<'EOF'
import shutil, os
import pelmora_ui

shots = os.environ["PELMORA_SCREENSHOTS"]
client = pelmora_ui.Client("pictures", settings={"language": "en"})
with client:
    client.start()
    client.park()
    client.wait(lambda f: f.screen == "menu" and f.has(key="menu.settings"), "the main menu")
    client.screenshot("main-menu")
    client.click_key("menu.settings")
    client.wait_item(key="settings.close", what="the settings dialog")
    client.park()
    client.screenshot("settings")
    client.click_key("settings.close")
    client.wait(lambda f: not f.has(key="settings.close"), "the settings dialog to close")
    client.click_key("menu.rules")
    client.frames(4)
    client.park()
    client.screenshot("rules")
for name in ("main-menu", "settings", "rules"):
    shutil.copyfile(os.path.join(shots, name + ".png"), os.path.join("docs", name + ".png"))
    print("docs/%s.png" % name)
EOF

# The board renderer offscreen (no display needed): the standard game after 40 turns of the bots in each
# style, the dice, the card sheet and the sheet of every model.
shot() {
  local out="$1"; shift
  "$boardshot" "$@" > "$work/boardshot.log" 2>&1 ||
    { cat "$work/boardshot.log" >&2; echo "pictures.sh: $out was not taken" >&2; exit 1; }
  echo "$out"
}
for style in 0 1 2 3; do
  shot "docs/board-style-$style.png" --seed 7 --turns 40 --style "$style" --quality 2 --size 960x540 \
    --out "docs/board-style-$style.png"
done
shot docs/dice.png --dice 3,5 --out docs/dice.png
shot docs/cards.png --cards docs/cards.png
shot docs/model-sheet.png --models docs/model-sheet.png
