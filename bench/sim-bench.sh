#!/usr/bin/env bash
# Measures quokka sim, by hand (not part of the tests): what one sitting costs and where
# its time goes, a fraction of the 1000 players x 7 days x 3 x 10 minutes study with the
# full study's time extrapolated, and the report's drawing time in headless Chromium.
#   bench/sim-bench.sh                 # PLAYERS=2*JOBS players, JOBS=nproc
#   PLAYERS=30 JOBS=15 bench/sim-bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${QUOKKA:-build/quokka}
jobs=${JOBS:-$(nproc)}
players=${PLAYERS:-$((2 * jobs))}
days=${DAYS:-7}
work=$(mktemp -d /tmp/quokka-sim-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

cpu() { # CPU seconds (user + sys) and wall seconds of a command, as "cpu wall"
  local t0 t1 u s
  t0=$(date +%s.%N)
  /usr/bin/time -o "$work/time.txt" -f "%U %S" "$@" >/dev/null 2>&1 || true
  t1=$(date +%s.%N)
  read -r u s <"$work/time.txt"
  awk -v u="$u" -v s="$s" -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f %.2f", u + s, b - a }'
}

echo "== one sitting (median of 3; fresh installs, steady player)"
sitting() { # game seconds, extra run options
  local best=()
  for i in 1 2 3; do
    best+=("$(cpu "$bin" run --time "$1" --seed "$i" --start "2027-01-04 09:00" --json "${@:2}")")
  done
  printf '%s\n' "${best[@]}" | sort -n | sed -n 2p
}
read -r c600 w600 <<<"$(sitting 600)"
read -r c1 w1 <<<"$(sitting 1)"
read -r c600f30 _ <<<"$(sitting 600 --fps 30)"
awk -v c600="$c600" -v c1="$c1" -v f30="$c600f30" 'BEGIN {
  printf "  600 s sitting: %.2f CPU s; a 1 s sitting (start-up and quitting): %.2f CPU s\n", c600, c1
  printf "  game seconds per CPU second: %.0f (%.0f without the start-up)\n", 600 / c600, 599 / (c600 - c1)
  printf "  start-up and quitting: %.0f%% of a 10-minute sitting (the 20 s statistics drain after play is counted in the 600 s sitting)\n", 100 * c1 / c600
  printf "  at --fps 30: %.2f CPU s, %.2fx the CPU of 60 frames a second\n", f30, f30 / c600
}'

echo "== a study of $players players x $days days (steady: 3 x 10 min a day), --jobs $jobs"
t0=$(date +%s.%N)
"$bin" sim --players "$players" --days "$days" --profile steady --paid-share 0.3 --seed 1 --jobs "$jobs" \
  --no-progress --out "$work/study" >/dev/null
t1=$(date +%s.%N)
sqlite3 "$work/study/results.sqlite" \
  "SELECT sum(game_seconds), sum(cpu_seconds), sum(wall_seconds), count(*) FROM timings" |
  awk -F'|' -v wall="$(echo "$t1 - $t0" | bc)" -v p="$players" -v d="$days" -v j="$jobs" '{
    printf "  %d sittings, %.0f s wall: %.0f game seconds per CPU second, %.1f player-days per minute\n",
      $4, wall, $1 / $2, p * d / (wall / 60)
    cpu_pd = $2 / (p * d)
    printf "  CPU per player-day: %.1f s; 1000 x 7 days on 15 cores: about %.0f minutes (CPU bound, %d%% of the wall in the runs)\n",
      cpu_pd, 1000 * 7 * cpu_pd / 15 / 60, 100 * $3 / (wall * j)
  }'

echo "== the report in headless Chromium"
if command -v chromium >/dev/null; then
  sandbox=""
  [ "$(id -u)" -eq 0 ] && sandbox="--no-sandbox"
  t0=$(date +%s.%N)
  dom=$(timeout 60 chromium --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync $sandbox --user-data-dir="$work/chromium" --dump-dom \
    "file://$work/study/report.html" 2>/dev/null)
  t1=$(date +%s.%N)
  drawn=$(grep -o 'data-charts-drawn="[0-9]*"' <<<"$dom" || true)
  ms=$(grep -o 'data-draw-ms="[0-9]*"' <<<"$dom" || true)
  echo "  $(du -k "$work/study/report.html" | cut -f1) kB; charts $drawn; script to last chart $ms; browser start to DOM $(echo "$t1 - $t0" | bc) s"
else
  echo "  chromium not found"
fi
