#!/usr/bin/env bash
# Compares two builds of pelmora-selfcheck game by game: for every rule set, sea map and player count, with
# random play and with bots, both must write byte-identical game logs, final snapshots and summary lines.
# Meant for checking that an engine change leaves every game as it was.
#   same_games.sh REFERENCE-PROGRAM CANDIDATE-PROGRAM [SEEDS-PER-CONFIG] [JOBS]
set -euo pipefail
reference="$1"
candidate="$2"
seeds="${3:-8}"
jobs="${4:-4}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# P VP discard kind, the two empty custom lists, then the rule flags (keldar 1, friendly robber 2, event
# cards 4, harbour master 8) and the house rules (balanced dice 1, no early seven 2, ports mode << 2).
config() { printf '%02x%02x07%02x0000000000000000%02x%02x' "$1" "$2" "$3" "$4" "$5"; }
bots_for() {
  local players="$1" list="2"
  for ((i = 1; i < players; ++i)); do list+=",$(( i % 3 ))"; done
  echo "$list"
}

cases=()
for players in 2 3 4 5 6; do
  cases+=("$(config "$players" 10 0 0 0)")
done
cases+=("$(config 4 10 1 0 0)" "$(config 4 10 0 14 2)" "$(config 3 10 0 14 0)" "$(config 4 10 0 10 1)"
        "$(config 4 10 0 0 4)" "$(config 4 10 0 0 8)" "$(config 6 10 0 10 1)")
for kind in 3 4 5; do
  for players in 3 4; do cases+=("$(config "$players" 12 "$kind" 0 0)"); done
  cases+=("$(config 4 12 "$kind" 14 2)")
done
cases+=("$(config 2 12 5 0 0)")
for players in 2 3 4 5 6; do cases+=("$(config "$players" 13 0 1 0)"); done
cases+=("$(config 4 13 0 11 1)" "$(config 4 13 0 3 2)")

# Every case must be a configuration the reference plays.
for hex in "${cases[@]}"; do
  "$reference" --config "$hex" --seeds 0:1 >/dev/null || { echo "refused or failing configuration $hex" >&2; exit 1; }
done

runs="$work/runs"
: >"$runs"
for hex in "${cases[@]}"; do
  players=$((16#${hex:0:2}))
  for ((seed = 0; seed < seeds; ++seed)); do
    echo "$hex $seed -" >>"$runs"
    echo "$hex $seed $(bots_for "$players")" >>"$runs"
  done
done

one() {
  local hex="$1" seed="$2" bots="$3" name side program
  name="$hex-$seed-${bots//,/}"
  for side in a b; do
    program="$reference"
    [ "$side" = b ] && program="$candidate"
    args=(--config "$hex" --seeds "$seed:1" --dump-log "$work/$name.$side.log" --dump-final "$work/$name.$side.fin")
    [ "$bots" != - ] && args+=(--bots "$bots")
    if ! "$program" "${args[@]}" >"$work/$name.$side.out" 2>&1; then
      # A refused configuration must be refused by both.
      echo "exit $?" >>"$work/$name.$side.out"
    fi
  done
  for part in log fin; do
    if [ -e "$work/$name.a.$part" ] || [ -e "$work/$name.b.$part" ]; then
      cmp -s "$work/$name.a.$part" "$work/$name.b.$part" || { echo "DIFFER $part: --config $hex --seeds $seed:1 bots $bots"; return 1; }
    fi
  done
  [ "$(tail -n 1 "$work/$name.a.out")" = "$(tail -n 1 "$work/$name.b.out")" ] ||
    { echo "DIFFER summary: --config $hex --seeds $seed:1 bots $bots"; return 1; }
  rm -f "$work/$name".*
}
export -f one
export reference candidate work
if xargs -P "$jobs" -L 1 bash -c 'one $0 $1 $2' <"$runs"; then
  echo "same games: ${#cases[@]} configurations x $seeds seeds x (random play, bots)"
else
  echo "games differ" >&2
  exit 1
fi
