#!/usr/bin/env bash
# Renders the main window and the About box to docs/main-window.png and
# docs/about-box.png on Qt's offscreen platform, with three bots logged in to
# a universe of their own on a free loopback port.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)" --target tevo-universe tevo-render-windows

work=$(mktemp -d)
universe=
trap 'if [ -n "$universe" ]; then kill "$universe" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
build/default/src/universe/tevo-universe --config config/universe-example.json --listen 127.0.0.1:0 \
  2>"$work/universe.log" &
universe=$!
for _ in $(seq 100); do
  grep -q 'listening on' "$work/universe.log" && break
  sleep 0.1
done
port=$(sed -n 's/.*listening on .*:\([0-9]*\)$/\1/p' "$work/universe.log" | sed -n 1p)
[ -n "$port" ] || { echo "the universe did not start"; cat "$work/universe.log"; exit 1; }

mkdir -p "$work/data"
{
  printf '%s\r\n' 1001 ann-priv Relay1 Alpha "1N 2W 0a 90" 1 "Alpha plaza" 127.0.0.1 "$port"
  printf '%s\r\n' 1002 bob-priv Relay2 Beta "0N 0W 0a 180" 2 "Beta gate" 127.0.0.1 "$port"
  printf '%s\r\n' 1001 ann-priv Relay3 Gamma "2S 1E 0a 0" 3 "Gamma garden" 127.0.0.1 "$port"
  for _ in $(seq 4 50); do printf '\r\n%.0s' 1 2 3 4 5 6 7 8 9; done
  printf '%s\r\n' "Welcome to the TeVo phone line!"
} > "$work/data/Settings.ini"

mkdir -p docs
# Log slot 1 in last, so the window shows it.
QT_QPA_PLATFORM=offscreen build/default/bin/tevo-render-windows --data-dir "$work/data" --login 3,2,1 --out docs
echo "wrote docs/main-window.png and docs/about-box.png"
