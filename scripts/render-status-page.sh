#!/usr/bin/env bash
# Renders the status page of a sample fleet and photographs it in headless
# Chromium to docs/status-page.png, for the README.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)" --target tevo-render-status-page

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Local times as an operator in Berlin would read them.
TZ=Europe/Berlin build/default/bin/tevo-render-status-page "$work/status.html"
sandbox=()
# Chromium's sandbox refuses to run as root; as anyone else it stays on.
if [ "$(id -u)" -eq 0 ]; then sandbox=(--no-sandbox); fi
mkdir -p docs
chromium --headless "${sandbox[@]}" --disable-gpu --hide-scrollbars --no-first-run \
  --user-data-dir="$work/profile" --window-size=1280,560 \
  --screenshot="$PWD/docs/status-page.png" "file://$work/status.html" 2>/dev/null
echo "wrote docs/status-page.png"
