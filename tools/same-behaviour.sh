#!/usr/bin/env bash
# Records what a build of the game does on a fixed set of seeds: `run --json` summaries
# (one launch and several), and a small `sim` study's tables. Run it with the build before
# and after a change that must not change behaviour, then diff the two directories.
#   tools/same-behaviour.sh BINARY OUT_DIR [DATA_DIR]
set -euo pipefail
bin=$(realpath "$1"); out=$2; data=${3:-$(dirname "$0")/../data}
data=$(realpath "$data")
mkdir -p "$out"; out=$(realpath "$out")
export QUOKKA_DATA=$data QUOKKA_GAMESDK_SERVER=http://127.0.0.1:9   # nothing listens: records stay queued
# wall time is the machine's, not the game's
strip() { python3 -c 'import json,sys; d=json.load(sys.stdin); d.pop("wall_seconds",None); print(json.dumps(d,indent=1,sort_keys=True))'; }
for seed in 1 2 3 4 5; do
  "$bin" run --json --time 10m --seed "$seed" --start "2027-01-05 09:00" 2>/dev/null | strip >"$out/run-$seed.json"
done
"$bin" run --json --time 20m --sessions 3 --gap 3h --seed 11 --start "2027-01-05 09:00" 2>/dev/null | strip >"$out/sessions.json"
"$bin" run --json --time 15m --seed 12 --start "2027-01-05 09:00" --install campaign:"$data/campaigns/paid.json" --veteran 2>/dev/null | strip >"$out/paid.json"
"$bin" run --json --time 5m --seed 13 --start "2027-01-05 09:00" --ad-fill 0 --offline 2>/dev/null | strip >"$out/offline.json"
rm -rf "$out/sim"
"$bin" sim --players 4 --days 2 --profile steady --paid-share 0.5 --seed 3 --jobs 4 --no-progress --data "$data" --out "$out/sim" >/dev/null 2>&1
db=$out/sim/results.sqlite
for t in $(sqlite3 "$db" "SELECT name FROM sqlite_master WHERE type='table' AND name NOT IN ('timings') ORDER BY name"); do
  # the summary column holds each run's wall time
  sqlite3 "$db" "SELECT * FROM $t" | sed -E 's/"wall_seconds":[0-9.e+-]+,?//g' | sort >"$out/sim-$t.txt"
done
rm -rf "$out/sim"
echo "recorded in $out"
