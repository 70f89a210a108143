#!/usr/bin/env bash
# Two builds of pelmora-selfcheck (for example the native one and the Windows one under wine) write
# byte-identical game logs and final snapshots for the same configurations and seeds, agree on the
# summary line, and the second replays the first one's log to the same final state.
#   selfcheck_same_test.sh FIRST-PROGRAM SECOND-PROGRAM [RUNNER-OF-THE-SECOND...]
set -euo pipefail
first="$1"
second="$2"
shift 2
runner=("$@")
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Base game (default, with the three variants, with the dice house rules), the three sea maps, and keldar.
configs=(
  ""
  "030a070000000000000000000e00"
  "050a070000000000000000000003"
  "040c070300000000000000000000"
  "040c070400000000000000000000"
  "040c070500000000000000000000"
  "040a070000000000000000000100"
)
for config in "${configs[@]}"; do
  args=()
  [ -n "$config" ] && args=(--config "$config")
  for seed in 0 1 7; do
    name="${config:-base}-$seed"
    "$first" "${args[@]}" --seeds "$seed:1" --dump-log "$work/$name.a.pmlg" --dump-final "$work/$name.a.pmst" \
      >"$work/$name.a.out" || fail "first program: config '$config' seed $seed: $(cat "$work/$name.a.out")"
    "${runner[@]}" "$second" "${args[@]}" --seeds "$seed:1" --dump-log "$work/$name.b.pmlg" \
      --dump-final "$work/$name.b.pmst" >"$work/$name.b.out" ||
      fail "second program: config '$config' seed $seed: $(cat "$work/$name.b.out")"
    cmp -s "$work/$name.a.pmlg" "$work/$name.b.pmlg" || fail "game logs differ: config '$config' seed $seed"
    cmp -s "$work/$name.a.pmst" "$work/$name.b.pmst" || fail "final snapshots differ: config '$config' seed $seed"
    [ -s "$work/$name.a.pmlg" ] && [ -s "$work/$name.a.pmst" ] || fail "empty dumps: config '$config' seed $seed"
    [ "$(tail -n 1 "$work/$name.a.out")" = "$(tail -n 1 "$work/$name.b.out" | tr -d '\r')" ] ||
      fail "summaries differ: config '$config' seed $seed"
    # The second program replays the first one's log to the same final state.
    "${runner[@]}" "$second" --replay "$work/$name.a.pmlg" --dump-snapshot "$work/$name.b.replayed" \
      >"$work/$name.b.out" || fail "second program: replay of config '$config' seed $seed"
    cmp -s "$work/$name.a.pmst" "$work/$name.b.replayed" || fail "replayed state differs: config '$config' seed $seed"
  done
done
echo "same dumps for ${#configs[@]} configurations x 3 seeds"
