#!/usr/bin/env bash
# Installs the Debian packages the project needs (only those missing) and
# configures the build trees. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build ccache g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev nettle-dev libcurl4-openssl-dev libsqlite3-dev libbullet-dev
  libfmt-dev libcli11-dev libcpp-httplib-dev libncurses-dev tmux openssl)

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

# The browser page and its tests: Node with npm, Debian's chromium, and the page's npm
# packages (three.js, playwright-core), installed again only when the lock file changed.
web_missing=()
command -v npm >/dev/null || web_missing+=(nodejs npm)
command -v chromium >/dev/null || web_missing+=(chromium)
if [ ${#web_missing[@]} -gt 0 ]; then
  echo "setup: installing ${web_missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${web_missing[@]}" >/dev/null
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
  configure build-asan -DCMAKE_BUILD_TYPE=Debug -DQUOKKA_SANITIZE=ON -DQUOKKA_BENCH=OFF
fi
