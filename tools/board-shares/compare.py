#!/usr/bin/env python3
"""Runs two builds of board-shares over the same seeds and compares where the balls went:
the mean shares of holes, basket and catch-all (in points), the balls that stayed over 6 s
and any that crossed the disc, summed over the seeds.

    tools/board-shares/compare.py OLD_BINARY NEW_BINARY [--seeds 24] [--drops 1000] [--interval 0.25]
"""
import argparse
import json
import statistics
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor


def run(binary, seed, drops, interval):
    out = subprocess.run([binary, "--drops", str(drops), "--seed", str(seed), "--interval", str(interval)], check=True,
                         capture_output=True, text=True).stdout
    return json.loads(out.strip().splitlines()[-1])


def main():
    p = argparse.ArgumentParser()
    p.add_argument("old")
    p.add_argument("new")
    p.add_argument("--seeds", type=int, default=24)
    p.add_argument("--drops", type=int, default=1000)
    p.add_argument("--interval", type=float, default=0.25, help="game seconds between drops")
    p.add_argument("--jobs", type=int, default=4)
    a = p.parse_args()
    seeds = range(1, a.seeds + 1)
    with ThreadPoolExecutor(a.jobs) as pool:
        runs = {b: list(pool.map(lambda s, b=b: run(b, s, a.drops, a.interval), seeds)) for b in (a.old, a.new)}
    print(f"{a.seeds} seeds x {a.drops} drops      old      new   new-old")
    worst = 0.0
    for key in ("holes", "basket", "catchAll"):
        old = statistics.mean(r[key] for r in runs[a.old])
        new = statistics.mean(r[key] for r in runs[a.new])
        worst = max(worst, abs(new - old))
        print(f"  {key:<24} {old:8.2f} {new:8.2f} {new - old:+8.2f}")
    for key in ("over6s", "throughDisc", "left"):
        old = sum(r[key] for r in runs[a.old])
        new = sum(r[key] for r in runs[a.new])
        print(f"  {key:<24} {old:8d} {new:8d} {new - old:+8d}")
    for key in ("longestSeconds", "meanSeconds"):
        old = (max if key.startswith("longest") else statistics.mean)(r[key] for r in runs[a.old])
        new = (max if key.startswith("longest") else statistics.mean)(r[key] for r in runs[a.new])
        print(f"  {key:<24} {old:8.2f} {new:8.2f} {new - old:+8.2f}")
    bad = worst > 1.0 or sum(r["throughDisc"] for r in runs[a.new]) > 0 or \
        sum(r["over6s"] for r in runs[a.new]) > sum(r["over6s"] for r in runs[a.old])
    print("within 1 point, none through the disc, no more over 6 s" if not bad else "OUTSIDE the limits")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
