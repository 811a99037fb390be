#!/usr/bin/env bash
# Frame-rate check: the same players at --fps 30, 60 and 240 should agree within the
# spread between seeds. Prints, per frame rate, the mean and the seed-to-seed standard
# deviation of a few summary figures, and the largest gap between frame rates in units
# of that spread. Exits 1 when a gap is larger than the spread.
#   tools/fps-check.sh [seconds of game time, default 600] [seeds, default 6]
set -euo pipefail
cd "$(dirname "$0")/.."
time=${1:-600}
seeds=${2:-6}
bin=${QUOKKA:-build/quokka}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for fps in 30 60 240; do
  for seed in $(seq 1 "$seeds"); do
    echo "$fps $seed"
  done
done | xargs -P "${JOBS:-4}" -n 2 sh -c \
  "$bin run --time $time --fps \$0 --seed \$1 --start '2027-01-05 09:00' --json > $out/\$0-\$1.json"
python3 - "$out" "$seeds" <<'PY'
import json, statistics, sys
out, seeds = sys.argv[1], int(sys.argv[2])
keys = ["drops", "coins", "spins", "fevers", "videos", "regenerated_balls"]
rows = {}
for fps in (30, 60, 240):
    runs = [json.load(open(f"{out}/{fps}-{s}.json"))["totals"] for s in range(1, seeds + 1)]
    rows[fps] = {k: (statistics.mean(r[k] for r in runs), statistics.stdev(r[k] for r in runs)) for k in keys}
print(f"{'fps':>5} " + " ".join(f"{k:>22}" for k in keys))
for fps, r in rows.items():
    print(f"{fps:>5} " + " ".join(f"{m:>13.1f} ± {sd:>6.1f}" for m, sd in (r[k] for k in keys)))
print("largest gap between the frame rates' means, in seed spreads (standard deviation between seeds at 60 fps),")
print("and in standard errors of the mean (the spread divided by the root of the number of seeds):")
worst = 0
for k in keys:
    means = [rows[f][k][0] for f in rows]
    sd = max(rows[60][k][1], 1e-9)
    gap = (max(means) - min(means)) / sd
    worst = max(worst, gap)
    print(f"  {k:>18}: {gap:5.2f} spreads, {gap * seeds ** 0.5:5.2f} standard errors")
print("agree within the seed spread" if worst <= 1 else "DIFFER by more than the seed spread")
sys.exit(0 if worst <= 1 else 1)
PY
