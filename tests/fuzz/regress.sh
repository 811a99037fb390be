#!/usr/bin/env bash
# Runs a fuzz target once over its seed corpus and every kept reproducer.
# Usage: regress.sh BINARY DIR (DIR holds corpus/ and crashes/; pending/ is not run).
set -euo pipefail
bin=$1 dir=$2
mapfile -d '' inputs < <(find "$dir/corpus" "$dir/crashes" -type f -print0 2>/dev/null | sort -z)
if [ ${#inputs[@]} -eq 0 ]; then
  echo "regress: no inputs under $dir" >&2
  exit 1
fi
# The target's temporary home is made under TMPDIR; a crash leaves it behind.
export TMPDIR
TMPDIR=$(mktemp -d)
trap 'rm -rf "$TMPDIR"' EXIT
# Given files, libFuzzer runs each once and stops at the first failure.
"$bin" -rss_limit_mb=4096 "${inputs[@]}" 2>&1 | tail -n 40
