#!/usr/bin/env bash
# Sets up, builds and runs a short headless session of the game.
set -euo pipefail
cd "$(dirname "$0")/.."
QUOKKA_SKIP_ASAN=1 scripts/setup.sh
cmake --build build -j "$(nproc)" --target quokka
exec build/quokka run --time 120 "$@"
