#!/usr/bin/env bash
# Sets up, checks the layers, builds and runs every test, in the optimised build and again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the WebAssembly build in the browser.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# The layers of ARCHITECTURE.md, before anything is built: a wrong include fails in a second.
tools/check-layers.py --self-test >/dev/null || { tools/check-layers.py --self-test; exit 1; }
tools/check-layers.py
jobs=$(nproc)
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
# The game as WebAssembly, played from a plain static host in chromium.
if [ "${QUOKKA_SKIP_WEB:-0}" != 1 ]; then
  scripts/build-web.sh
  QUOKKA_SHOTS=build/web-shots node --test --test-concurrency=1 tests/web/wasm.test.mjs
fi
if [ "${QUOKKA_SKIP_ASAN:-0}" != 1 ]; then
  cmake --build build-asan -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"
fi
