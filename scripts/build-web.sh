#!/usr/bin/env bash
# Builds the game as WebAssembly into dist/web/: the page of web/page, the game (.wasm, its
# loader and the packaged data), the sounds, the game's worker, the service worker and the
# install manifest. Any static host serves the folder; `quokka serve --static dist/web` does on
# loopback. Bullet and SQLite are built from Debian's source packages, fetched once into
# QUOKKA_WEB_CACHE (default ~/.cache/quokka-web) with apt-get source.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cache=${QUOKKA_WEB_CACHE:-$HOME/.cache/quokka-web}
build=${QUOKKA_WEB_BUILD:-build-web}
dist=${QUOKKA_WEB_DIST:-dist/web}
jobs=${QUOKKA_WEB_JOBS:-$(nproc)}

for tool in em++ dpkg-source tclsh; do
  command -v "$tool" >/dev/null || { echo "build-web: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
# Debian's emscripten runs its optimizer on Debian's node modules (acorn).
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# The same versions as the native build links, from the same archive: a deb-src list of our
# own, so the machine's apt sources are left as they are.
fetch_sources() {
  local apt=$cache/apt
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$cache/src"
  local suites
  suites=$(sed -n 's/^Suites: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)
  [ -n "$suites" ] || suites=bookworm
  local uri=http://deb.debian.org/debian
  {
    for s in $suites; do echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri $s main"; done
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri-security bookworm-security main"
  } >"$apt/sources.list"
  local opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/nonexistent
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o APT::Sandbox::User=root)
  apt-get "${opts[@]}" -qq update
  (cd "$cache/src" && apt-get "${opts[@]}" -qq source --download-only "$@" >/dev/null)
}

deps=$cache/deps
if [ ! -f "$deps/bullet/src/btBulletDynamicsCommon.h" ] || [ ! -f "$deps/sqlite/sqlite3.c" ]; then
  echo "build-web: fetching Bullet and SQLite sources into $cache"
  bullet_version=$(dpkg-query -W -f='${source:Version}' libbullet-dev 2>/dev/null || true)
  sqlite_version=$(dpkg-query -W -f='${source:Version}' libsqlite3-dev 2>/dev/null || true)
  # The archive keeps only its newest version of a package: when the installed one has gone,
  # the newest is taken.
  fetch_sources "bullet${bullet_version:+=$bullet_version}" "sqlite3${sqlite_version:+=$sqlite_version}" ||
    { rm -f "$cache"/src/*; fetch_sources bullet sqlite3; }
  rm -rf "$deps" "$cache/unpacked"
  mkdir -p "$deps" "$cache/unpacked"
  (cd "$cache/unpacked" && for dsc in "$cache"/src/*.dsc; do dpkg-source -x --no-check "$dsc" >/dev/null; done)
  mv "$cache"/unpacked/bullet-* "$deps/bullet"
  # SQLite's one-file form is made from its source tree, with the machine's compiler.
  sqlite_src=$(echo "$cache"/unpacked/sqlite3-*)
  mkdir -p "$sqlite_src/bld"
  (cd "$sqlite_src/bld" && ../configure --disable-tcl >/dev/null && make -s sqlite3.c >/dev/null)
  mkdir -p "$deps/sqlite"
  cp "$sqlite_src/bld/sqlite3.c" "$sqlite_src/bld/sqlite3.h" "$deps/sqlite/"
  rm -rf "$cache/unpacked"
fi

if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/emscripten-toolchain.cmake" -DQUOKKA_WEB_DEPS="$deps" \
    -DQUOKKA_WEB_UNITY="${QUOKKA_WEB_UNITY:-OFF}" >/dev/null
fi
cmake --build "$build" -j "$jobs"

# The folder a host serves.
rm -rf "$dist"
mkdir -p "$dist/vendor" "$dist/sfx"
cp -r web/page/. "$dist/"
cp web/node_modules/three/build/three.module.min.js "$dist/vendor/three.module.js"
cp "$build"/quokka.js "$build"/quokka.wasm "$build"/quokka.worker.js "$build"/quokka.data "$dist/"
cp web/wasm/game-worker.js web/wasm/manifest.webmanifest "$dist/"
cp data/SFX/*.wav "$dist/sfx/"
# This copy of the page plays the game inside it, and can be installed.
sed -i 's|<meta charset="utf-8">|<meta charset="utf-8">\n<meta name="quokka-source" content="wasm">\n<link rel="manifest" href="manifest.webmanifest">\n<meta name="theme-color" content="#1b1430">|' "$dist/index.html"
version=$(cd "$dist" && find . -type f ! -name sw.js -print0 | sort -z | xargs -0 sha256sum | sha256sum | cut -c1-16)
sed "s/@VERSION@/$version/" web/wasm/sw.js >"$dist/sw.js"
# files.json: the sizes the loading screen counts against, and what the service worker keeps.
(
  cd "$dist"
  printf '{"version":"%s","wasm":%d,"data":%d,"sounds":%d,"precache":["./"' "$version" \
    "$(stat -c %s quokka.wasm)" "$(stat -c %s quokka.data)" "$(cat sfx/*.wav | wc -c)"
  find . -type f ! -name sw.js ! -name files.json | sed 's|^\./||' | sort | while read -r f; do printf ',"%s"' "$f"; done
  printf ']}\n'
) >"$build/files.json"
mv "$build/files.json" "$dist/files.json"
echo "build-web: $dist ($(du -sh "$dist" | cut -f1), version $version)"
