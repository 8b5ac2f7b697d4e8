#!/usr/bin/env bash
# Builds the programs, starts a local universe on 127.0.0.1:6670 with the
# example worlds Alpha, Beta and Gamma, and opens the fleet's window on a
# data folder with one bot slot filled for each world and a second one at
# the far end of Alpha, whose radius of 3000 units makes range matter.
# Without a display the fleet runs headless and logs the four bots in. Then
# it tells how to join two worlds as people with tevo-chat, talk across
# them and walk in and out of a bot's range.
# Ctrl-C (or Exit in the window) stops the fleet and the universe.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)" --target tevo-universe tevo-chat tevo-phonebot

data=build/demo-fleet
mkdir -p "$data"
if [ ! -f "$data/Settings.ini" ]; then
  # Slots 1, 3 and 4 belong to Ann (1001), slot 2 to Bob (1002); the other
  # 46 slots stay empty. Nine values per slot, one per line, CR LF ends.
  # Relay1 stands 2236 units from 0,0,0, where people arrive; Relay4 20000
  # units north of it, out of everyone's range there.
  {
    printf '%s\r\n' 1001 ann-priv Relay1 Alpha "1N 2W 0a 90" 1 "Alpha plaza" 127.0.0.1 6670
    printf '%s\r\n' 1002 bob-priv Relay2 Beta "0N 0W 0a 180" 2 "Beta gate" 127.0.0.1 6670
    printf '%s\r\n' 1001 ann-priv Relay3 Gamma "2S 1E 0a 0" 3 "Gamma garden" 127.0.0.1 6670
    printf '%s\r\n' 1001 ann-priv Relay4 Alpha "20N 0W 0a 180" 1 "Alpha hill" 127.0.0.1 6670
    for _ in $(seq 5 50); do printf '\r\n%.0s' 1 2 3 4 5 6 7 8 9; done
    printf '%s\r\n' "Welcome to the TeVo phone line!"
  } > "$data/Settings.ini"
fi

universe_log=$(mktemp)
build/default/src/universe/tevo-universe --config config/universe-example.json --listen 127.0.0.1:6670 \
  2>"$universe_log" &
universe=$!
trap 'kill "$universe" 2>/dev/null || true; rm -f "$universe_log"' EXIT
for _ in $(seq 100); do
  grep -q 'listening on' "$universe_log" && break
  kill -0 "$universe" 2>/dev/null || { cat "$universe_log"; exit 1; }
  sleep 0.1
done
grep -q 'listening on' "$universe_log" || { echo "the universe did not start"; cat "$universe_log"; exit 1; }

chat="build/default/src/chat/tevo-chat --host 127.0.0.1 --port 6670"
cat <<TEXT

The universe runs on 127.0.0.1:6670 with the worlds Alpha, Beta and Gamma.
Fleet data folder: $data (slots 1 and 4 in Alpha, slot 2 in Beta, slot 3
in Gamma).

To talk across two worlds, open two more terminals once the bots are in:
  Cleo in Alpha:  $chat --citizen 1003 --password cleo-pw --world Alpha
  Dan in Gamma:   $chat --citizen 1004 --password dan-pw --world Gamma
Type "hello" as Cleo: Relay3 says "Cleo:      hello" to Dan in Gamma, and
Dan's answer comes back to Alpha through Relay1. Try #who, #bots or
#whisper_Dan_hi near a bot; /quit leaves.

Alpha hears and sees 3000 units. Cleo arrives at 0,0,0, in Relay1's range
(/list shows it 2236 away). As Cleo:
  /move 0 0 10000   out of range: "out of view: [Relay1] ...", and what
                    Cleo says there reaches no bot, so Dan hears nothing
  /move 0 0 19000   "in view: [Relay4] ...": Relay4 hears her now, and Dan
                    gets her lines again through Relay3
  /move 0 0 0       back at Relay1.
TEXT

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  cat <<TEXT

The fleet's window opens on slot 1. Press Login there, then ">>" and Login
for slots 2, 3 and 4. Minimising hides the window in the notification area
where the desktop has one (elsewhere it stays an ordinary minimise).
TEXT
  build/default/bin/tevo-phonebot --data-dir "$data" --log both
else
  cat <<TEXT

No display here: the fleet runs headless and logs its bots in.
TEXT
  build/default/bin/tevo-phonebot --headless --data-dir "$data" --login all --log both
fi
