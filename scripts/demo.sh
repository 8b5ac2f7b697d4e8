#!/usr/bin/env bash
# Builds the programs, starts a local universe on 127.0.0.1:6670 and a
# headless fleet of two bots, one in world Alpha and one in world Beta.
# Join from another terminal as a person, for example:
#   build/default/src/chat/tevo-chat --host 127.0.0.1 --port 6670 \
#     --citizen 1003 --password cleo-pw --world Alpha
# Ctrl-C stops the fleet and the universe.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)" --target tevo-universe tevo-chat tevo-phonebot

data=build/demo
mkdir -p "$data"
if [ ! -f "$data/Settings.ini" ]; then
  # Slot 1 in Alpha for Ann (1001), slot 2 in Beta for Bob (1002); the other
  # 48 slots stay empty. One value per line, CR LF ends.
  {
    printf '%s\r\n' 1001 ann-priv Relay1 Alpha "1N 2W 0a 90" 1 "Alpha plaza" 127.0.0.1 6670
    printf '%s\r\n' 1002 bob-priv Relay2 Beta "0N 0W 0a 180" 2 "Beta gate" 127.0.0.1 6670
    for _ in $(seq 3 50); do printf '\r\n%.0s' 1 2 3 4 5 6 7 8 9; done
    printf '%s\r\n' "Welcome to the TeVo phone line!"
  } > "$data/Settings.ini"
fi

build/default/src/universe/tevo-universe --config config/universe-example.json --listen 127.0.0.1:6670 &
universe=$!
trap 'kill "$universe" 2>/dev/null || true' EXIT
sleep 0.5
echo "universe running; join with: build/default/src/chat/tevo-chat --host 127.0.0.1 --port 6670 --citizen 1003 --password cleo-pw --world Alpha"
build/default/bin/tevo-phonebot --headless --data-dir "$data" --login all --log both
