#!/usr/bin/env bash
# Fuzzes every target for SECONDS each, JOBS targets at a time (default 4), from its
# seed corpus. New inputs go to a scratch corpus under OUT (default
# build-asan/fuzz-work), failures to OUT/<target>/ (copy the ones worth keeping to
# tests/fuzz/<target>/crashes/). Prints executions and findings per target.
# Usage: tests/fuzz/run-all.sh SECONDS [JOBS]   (build-asan must be built)
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:?usage: run-all.sh SECONDS [JOBS]}
jobs=${2:-4}
build=${QUOKKA_FUZZ_BUILD:-build-asan}
out=${QUOKKA_FUZZ_OUT:-$build/fuzz-work}
mkdir -p "$out"

run_one() { # name
  local name=$1 bin="$build/fuzz_$1" work="$out/$1" dict=()
  # A target's own tokens, where it has them.
  [ -f "tests/fuzz/$name.dict" ] && dict=(-dict="tests/fuzz/$name.dict")
  mkdir -p "$work/corpus" "$work/findings" "$work/tmp"
  # Inputs that once failed steer the search too; the seeds stay as committed.
  # One forked worker: a finding is kept and the search goes on for the whole time.
  # A crashed input cannot remove its temporary home: they are kept in the scratch folder.
  TMPDIR="$work/tmp" nice "$bin" "$work/corpus" "tests/fuzz/$name/corpus" $(ls -d "tests/fuzz/$name/crashes" 2>/dev/null) \
    "${dict[@]}" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=8192 \
    -artifact_prefix="$work/findings/" >"$work/log.txt" 2>&1 || true
  local execs findings
  execs=$(grep -oE '^#[0-9]+' "$work/log.txt" | tail -1 | tr -d '#')
  findings=$(find "$work/findings" -type f | wc -l)
  printf '%-16s executions %-12s findings %s\n' "$name" "${execs:-?}" "$findings"
}
export -f run_one
export build out seconds

names=()
for f in tests/fuzz/*.cpp; do names+=("$(basename "$f" .cpp)"); done
printf '%s\n' "${names[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'
