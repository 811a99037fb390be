#!/usr/bin/env bash
# Opens a report of quokka sim in headless Chromium and checks that every chart was
# drawn (the page marks each chart Chart.js has rendered). With a second argument it
# also writes a screenshot there.
#   report/browser-test.sh OUT/report.html [shot.png]
set -euo pipefail
page=$(realpath "$1")
shot=${2:-}
browser=${CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
[ -n "$browser" ] || { echo "browser-test: chromium not found (scripts/setup.sh installs it)" >&2; exit 2; }
profile=$(mktemp -d /tmp/quokka-report-chromium-XXXXXX)
trap 'rm -rf "$profile"' EXIT
flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
  --disable-component-update --disable-sync --user-data-dir="$profile")
[ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox) # Chromium refuses to start as root otherwise
body=$(timeout 120 "$browser" "${flags[@]}" --virtual-time-budget=10000 --dump-dom "file://$page" 2>/dev/null |
  grep -o '<body[^>]*>' || true)
total=$(grep -o 'data-charts-total="[0-9]*"' <<<"$body" | grep -o '[0-9]*' || echo 0)
drawn=$(grep -o 'data-charts-drawn="[0-9]*"' <<<"$body" | grep -o '[0-9]*' || echo 0)
ms=$(grep -o 'data-draw-ms="[0-9]*"' <<<"$body" | grep -o '[0-9]*' || echo "?")
echo "charts drawn: $drawn of $total (${ms} ms from the page's script to the last chart)"
if [ -n "$shot" ]; then
  timeout 120 "$browser" "${flags[@]}" --window-size=1200,5000 --screenshot="$shot" "file://$page" >/dev/null 2>&1 || true
fi
[ "$total" -gt 0 ] && [ "$drawn" = "$total" ]
