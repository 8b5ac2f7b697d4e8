#!/usr/bin/env bash
# The real program on a real X server with a window manager and a
# notification area: no icon at start; minimised, the window leaves the
# screen and its icon embeds in the tray; a left click on the icon brings
# the window back and removes the icon. Exits 77 (skipped) where the
# programs it needs are missing.
set -euo pipefail
phonebot=$1

. "$(dirname "$0")/xsession.sh"
require_tools Xvfb openbox trayer xdotool xwininfo xprop

start_display 1024x768
trayer --edge top --align right --widthtype request --height 24 >"$work/trayer.log" 2>&1 &
pids+=($!)
tray_ready() { [[ $(xwininfo -root -tree 2>/dev/null) == *'"panel": ("panel" "trayer")'* ]]; }
wait_for "trayer shows its panel" tray_ready

mkdir -p "$work/data"
QT_QPA_PLATFORM=xcb "$phonebot" --data-dir "$work/data" >"$work/phonebot.log" 2>&1 &
phonebot_pid=$!
pids+=("$phonebot_pid")

window_id() { xdotool search --onlyvisible --name '^TeVo PhoneBot' 2>/dev/null | sed -n 1p; }
window_shown() { test -n "$(window_id)"; }
window_hidden() { test -z "$(window_id)"; }
# The icon embeds as a window of the program's class inside trayer's panel.
icon_line() {
  xwininfo -root -tree | awk '
    { match($0, /^ */); depth = RLENGTH }
    /"panel": \("panel" "trayer"\)/ { panel = depth; next }
    panel && depth <= panel { panel = 0 }
    panel && /"tevo-phonebot"/ && !found { print; found = 1 }'
}
icon_shown() { test -n "$(icon_line)"; }
icon_gone() { test -z "$(icon_line)"; }

wait_for "the main window is shown" window_shown
window=$(window_id)
if icon_shown; then
  echo "FAIL: the icon is shown before minimising"
  exit 1
fi

xdotool windowminimize "$window"
wait_for "the window leaves the screen after minimising" window_hidden
wait_for "the icon is in the notification area" icon_shown

# Click the centre of the icon's window with the left button.
icon=$(icon_line | awk '{print $1}')
read -r x y w h < <(xwininfo -id "$icon" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
  /Width:/ {w = $NF} /Height:/ {h = $NF} END {print x, y, w, h}')
xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
wait_for "a left click restores the window" window_shown
wait_for "the icon is removed after restoring" icon_gone

if ! kill -0 "$phonebot_pid" 2>/dev/null; then
  echo "FAIL: the program ended"
  cat "$work/phonebot.log"
  exit 1
fi
echo "PASS: minimised to the notification area and restored by a left click"
