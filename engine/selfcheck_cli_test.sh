#!/usr/bin/env bash
# The pelmora-selfcheck command line: exit codes, the summary line, dumps and the replay of a dumped log.
#   selfcheck_cli_test.sh PATH-TO-pelmora-selfcheck
set -euo pipefail
program="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Usage errors exit 2 and print the usage.
for args in "--bogus" "--seeds 5" "--seeds 5:0" "--bots 0,9" "--config 0G" "--config 040A07" \
  "--seeds 0:2 --dump-log $work/x" "--jobs" "--max-turns -1" "--max-actions-per-turn -1"; do
  set +e
  # shellcheck disable=SC2086
  "$program" $args >"$work/out" 2>"$work/err"
  code=$?
  set -e
  [ "$code" = 2 ] || fail "'$args' exited $code, not 2"
  grep -q '^usage: pelmora-selfcheck' "$work/err" || fail "'$args' printed no usage"
done

# --help prints the usage on standard output and succeeds.
"$program" --help >"$work/out" 2>"$work/err" || fail "--help exited $?"
grep -q '^usage: pelmora-selfcheck' "$work/out" || fail "--help printed no usage"
[ ! -s "$work/err" ] || fail "--help wrote to standard error: $(cat "$work/err")"

# A replay reads regular files only, and answers anything else as it answers a missing file; a FIFO with
# no writer does not make it wait.
mkfifo "$work/fifo"
mkdir "$work/folder"
# One byte past the longest log the format allows (magic, version, the longest configuration, seed, count
# and ten million actions of 38 bytes), as a sparse file.
truncate -s $((4 + 4 + 22014 + 8 + 4 + 10000000 * 38 + 1)) "$work/huge.pmlg"
for path in "$work/missing.pmlg" "$work/folder" /dev/zero "$work/fifo" "$work/huge.pmlg"; do
  set +e
  timeout 60 "$program" --replay "$path" >"$work/out" 2>"$work/err"
  code=$?
  set -e
  [ "$code" = 1 ] || fail "replay of $path exited $code"
  grep -qxF "pelmora-selfcheck: cannot read $path" "$work/err" || fail "replay of $path printed: $(cat "$work/err")"
  [ ! -s "$work/out" ] || fail "replay of $path printed on standard output: $(cat "$work/out")"
done

# A few clean games.
"$program" --seeds 3:4 --jobs 2 >"$work/out" || fail "seeds 3:4 failed: $(cat "$work/out")"
[ "$(tail -n 1 "$work/out")" = "4 passed, 0 failed" ] || fail "summary: $(tail -n 1 "$work/out")"

# A refused configuration (7 players) fails every seed with its message.
set +e
"$program" --config 070a070000000000000000000000 --seeds 0:2 >"$work/out"
code=$?
set -e
[ "$code" = 1 ] || fail "refused configuration exited $code"
grep -qx 'seed 0: configuration refusée' "$work/out" || fail "no refusal message: $(cat "$work/out")"
[ "$(tail -n 1 "$work/out")" = "0 passed, 2 failed" ] || fail "summary: $(tail -n 1 "$work/out")"

# Three bots for four seats.
set +e
"$program" --bots 0,0,0 --seeds 0:1 >"$work/out"
code=$?
set -e
[ "$code" = 1 ] || fail "three bots exited $code"
grep -qx 'seed 0: nombre de bots incorrect' "$work/out" || fail "no bot-count message"

# Dumps of one game, and the replay of its log.
"$program" --seeds 11:1 --dump-snapshot "$work/start.pmst" --dump-log "$work/game.pmlg" --dump-final "$work/end.pmst" \
  >/dev/null || fail "dump run failed"
[ "$(head -c 4 "$work/start.pmst")" = PMST ] || fail "no PMST snapshot"
[ "$(head -c 4 "$work/game.pmlg")" = PMLG ] || fail "no PMLG log"
"$program" --replay "$work/game.pmlg" --dump-snapshot "$work/replayed.pmst" >"$work/out" || fail "replay failed"
grep -qE '^ok [0-9]+ actions$' "$work/out" || fail "replay printed: $(cat "$work/out")"
cmp -s "$work/end.pmst" "$work/replayed.pmst" || fail "the replayed state differs from the played one"

# A cut log is refused.
head -c -1 "$work/game.pmlg" >"$work/cut.pmlg"
set +e
"$program" --replay "$work/cut.pmlg" >"$work/out"
code=$?
set -e
[ "$code" = 1 ] || fail "cut log exited $code"
grep -qx 'log refused: ReadFailed' "$work/out" || fail "cut log printed: $(cat "$work/out")"

# The first action (a settlement: 4 bytes) replaced by an end of turn, which the set-up refuses: the replay
# stops at action 0 and dumps the new game.
first_action=$((8 + 14 + 8 + 4))
{ head -c "$first_action" "$work/game.pmlg"; printf '\x00\x12'; tail -c +"$((first_action + 5))" "$work/game.pmlg"; } \
  >"$work/bad.pmlg"
set +e
"$program" --replay "$work/bad.pmlg" --dump-snapshot "$work/before.pmst" >"$work/out"
code=$?
set -e
[ "$code" = 1 ] || fail "bad log exited $code: $(cat "$work/out")"
grep -qE '^replay refused at action 0: [A-Za-z]+$' "$work/out" || fail "bad log printed: $(cat "$work/out")"
cmp -s "$work/before.pmst" "$work/start.pmst" || fail "the state before action 0 is not the new game"
# Tournament figures: a line per seat with its level and wins, the games, a line per level that played.
"$program" --seeds 0:3 --bots 1,0,0,0 --stats --jobs 1 >"$work/out" || fail "stats run failed: $(cat "$work/out")"
grep -qE '^seat 0: level 1, wins [0-3]/3 [0-9.]+% \(95% [0-9.]+% to [0-9.]+%\)$' "$work/out" || fail "stats seat: $(cat "$work/out")"
grep -qE '^seat 3: level 0, wins [0-3]/3 ' "$work/out" || fail "stats seat 3: $(cat "$work/out")"
grep -qE '^games: 3 played, 3 finished, mean length [0-9.]+ turns$' "$work/out" || fail "stats games: $(cat "$work/out")"
grep -qE '^level 0: [0-9]+ decisions, mean [0-9.]+ ms, p99 [0-9.]+ ms, max [0-9.]+ ms$' "$work/out" || fail "stats level 0"
grep -qE '^level 1: [0-9]+ decisions, ' "$work/out" || fail "stats level 1"
! grep -q '^level 2' "$work/out" || fail "a level that did not play is listed"
echo "selfcheck command line: ok"
