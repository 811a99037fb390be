#!/usr/bin/env python3
"""Compares two `quokka sim` studies of the same players (the same --seed, --players, --days
and profile, run by two builds): for each game day and each measure of a player's day, the
median of each study and the median of the paired differences (new - old, player by player)
with its 95% bootstrap interval. A row passes when the interval holds 0 or lies within 2% of
the old median.

    tools/study-compare.py OLD/results.sqlite NEW/results.sqlite [--resamples 2000]
"""
import argparse
import random
import sqlite3
import statistics
import sys

MEASURES = [("coins", "coins_end"), ("cash", "cash_end"), ("balls", "balls_end"),
            ("chances", "chances_end"), ("fevers", "fevers"), ("videos", "videos")]


def days_of(path):
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
    cols = ", ".join(c for _, c in MEASURES)
    rows = db.execute(f"SELECT player, day, {cols} FROM player_days").fetchall()
    return {(r[0], r[1]): r[2:] for r in rows}


def main():
    p = argparse.ArgumentParser()
    p.add_argument("old")
    p.add_argument("new")
    p.add_argument("--resamples", type=int, default=2000)
    a = p.parse_args()
    old, new = days_of(a.old), days_of(a.new)
    keys = sorted(set(old) & set(new))
    if len(keys) != len(old) or len(keys) != len(new):
        print(f"warning: {len(old)} and {len(new)} player-days, {len(keys)} in both", file=sys.stderr)
    rng = random.Random(1)
    failed = 0
    for i, (name, _) in enumerate(MEASURES):
        print(f"\n{name}: day, median old, median new, median of paired differences [95% interval]")
        for day in sorted({d for _, d in keys}):
            pairs = [(old[k][i], new[k][i]) for k in keys if k[1] == day
                     and old[k][i] is not None and new[k][i] is not None]
            diffs = [n - o for o, n in pairs]
            mo = statistics.median(o for o, _ in pairs)
            mn = statistics.median(n for _, n in pairs)
            md = statistics.median(diffs)
            boot = sorted(statistics.median(rng.choices(diffs, k=len(diffs))) for _ in range(a.resamples))
            lo, hi = boot[int(0.025 * len(boot))], boot[int(0.975 * len(boot)) - 1]
            ok = lo <= 0 <= hi or (mo != 0 and max(abs(lo), abs(hi)) <= 0.02 * abs(mo))
            failed += not ok
            print(f"  {day}  {mo:12.2f} {mn:12.2f} {md:+10.2f} [{lo:+.2f}, {hi:+.2f}]  n={len(pairs)}"
                  f"{'' if ok else '  OUTSIDE'}")
    print(f"\n{failed} rows outside the limits")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
