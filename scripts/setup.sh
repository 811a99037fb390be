#!/usr/bin/env bash
# Installs the Debian packages the project needs (only those missing) and
# configures the build trees. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build ccache g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev nettle-dev libcurl4-openssl-dev libsqlite3-dev libbullet-dev
  libfmt-dev libcli11-dev libcpp-httplib-dev libncurses-dev tmux openssl python3)
# The WebAssembly build (scripts/build-web.sh): Debian's emscripten, and what unpacks Debian's
# source packages of Bullet and SQLite and makes SQLite's one-file source.
[ "${QUOKKA_SKIP_WEB:-0}" != 1 ] && packages+=(emscripten dpkg-dev tcl xz-utils)
# The sanitizer tree is built with clang, which also builds the fuzz targets.
[ "${QUOKKA_SKIP_ASAN:-0}" != 1 ] && packages+=(clang-14 libclang-rt-14-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# quokka sim and quokka serve: GNU parallel (the shard test), Debian's chromium (the report's
# and the page's browser tests), Node with npm and the npm packages pinned by the lock files
# (the report's chart library; three.js and playwright-core for the page), installed only
# when missing or when a lock file changed.
extra_missing=()
for pc in parallel:parallel chromium:chromium nodejs:node npm:npm; do
  command -v "${pc#*:}" >/dev/null || extra_missing+=("${pc%%:*}")
done
if [ ${#extra_missing[@]} -gt 0 ]; then
  echo "setup: installing ${extra_missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${extra_missing[@]}" >/dev/null
fi
if [ ! -f report/node_modules/chart.js/dist/chart.umd.min.js ]; then
  (cd report && npm ci --no-audit --no-fund --loglevel=error)
fi
if [ ! -f web/node_modules/.package-lock.json ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  echo "setup: npm ci in web/"
  (cd web && npm ci --no-audit --no-fund --loglevel=error)
fi

configure() { # dir, extra cmake args...
  local dir=$1; shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  fi
}
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ "${QUOKKA_SKIP_ASAN:-0}" != 1 ]; then
  # ASan/UBSan with clang-14, the fuzz targets included; a tree made earlier with g++ is made again.
  if [ -f build-asan/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++-14' build-asan/CMakeCache.txt; then
    rm -rf build-asan
  fi
  CXX=clang++-14 configure build-asan -DCMAKE_BUILD_TYPE=Debug -DQUOKKA_SANITIZE=ON -DQUOKKA_FUZZ=ON -DQUOKKA_BENCH=OFF
fi
