#!/usr/bin/env bash
# Counts the instructions of one sitting of the study's kind under callgrind, by hand (not part
# of the tests): a steady player's second launch, 10 game minutes, played as `quokka sim` plays
# it (its player file, an exclusive store, no statistics server). Each binary given gets the
# same fresh install, first launch uninstrumented; the count is machine-independent, so builds
# compare across runs.
#   bench/sitting-instructions.sh [BINARY...]     # default: /work/baseline/quokka build/quokka
set -euo pipefail
cd "$(dirname "$0")/.."
bins=("$@")
[ ${#bins[@]} -gt 0 ] || bins=(/work/baseline/quokka build/quokka)
seconds=${SECONDS_PLAYED:-600}
work=$(mktemp -d /tmp/quokka-sitting-XXXXXX)
trap 'rm -rf "$work"' EXIT
export QUOKKA_DATA=${QUOKKA_DATA:-$(realpath data)} QUOKKA_STORE_EXCLUSIVE=1 QUOKKA_GAMESDK_SERVER=http://127.0.0.1:9
python3 -c 'import json,sys; print(json.dumps(json.load(open(sys.argv[1]))["player"]))' \
  "$QUOKKA_DATA/sim/steady.json" >"$work/player.json"
for bin in "${bins[@]}"; do
  dir=$work/install-$(basename "$(dirname "$(realpath "$bin")")")-$RANDOM
  common=(--data-dir "$dir/data" --player "$work/player.json" --json)
  "$bin" run "${common[@]}" --time "$seconds" --seed 1 --start "2027-01-04 08:00" >/dev/null 2>&1
  valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" \
    "$bin" run "${common[@]}" --time "$seconds" --seed 2 --start "2027-01-04 13:00" \
    >"$work/summary.json" 2>"$work/valgrind.txt"
  ir=$(sed -nE 's/.*Collected : ([0-9]+).*/\1/p' "$work/valgrind.txt")
  awk -v b="$bin" -v ir="$ir" 'BEGIN { printf "%s: %.3f G instructions\n", b, ir / 1e9 }'
  if [ -n "${KEEP:-}" ]; then cp "$work/cg.out" "$KEEP.$(basename "$dir")"; fi
done
