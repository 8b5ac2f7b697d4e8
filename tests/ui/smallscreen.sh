#!/usr/bin/env bash
# The real program on small real X screens with a window manager: on
# 800x480, and on 1280x800 at QT_SCALE_FACTOR=2, every window it shows
# (the main window and its first-run note) stands wholly on the screen,
# title bar and borders included, and the note stands over the middle of
# the main window though it opened before the window manager placed it. Exits 77 (skipped) where the programs
# it needs are missing.
set -euo pipefail
phonebot=$1

. "$(dirname "$0")/xsession.sh"
require_tools Xvfb openbox xdotool xwininfo xprop

# The program's visible windows, each as "X Y WIDTH HEIGHT" of its frame.
frames() {
  local id
  for id in $(xdotool search --onlyvisible --name '^TeVo PhoneBot' 2>/dev/null); do
    read -r left right top bottom < <(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null |
      sed -n 's/.*= *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\).*/\1 \2 \3 \4/p')
    [ -n "${bottom:-}" ] || continue
    xwininfo -id "$id" | awk -v l="$left" -v r="$right" -v t="$top" -v b="$bottom" '
      /Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
      /Width:/ {w = $NF} /Height:/ {h = $NF}
      END {print x - l, y - t, w + l + r, h + t + b}'
  done
}

# One run: a screen of the given size, the program with the given scale.
check() {
  local screen=$1 scale=$2 width=${1%x*} height=${1#*x}
  start_display "$screen"

  rm -rf "$work/data"
  mkdir -p "$work/data"
  QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale "$phonebot" --data-dir "$work/data" >"$work/phonebot.log" 2>&1 &
  local phonebot_pid=$!
  pids+=("$phonebot_pid")
  # The main window and the first run's note, both framed by openbox.
  two_framed() { [ "$(frames | wc -l)" -ge 2 ]; }
  wait_for "the window and its note are shown on $screen" two_framed
  on_screen() {
    local x y w h
    while read -r x y w h; do
      if [ "$x" -lt 0 ] || [ "$y" -lt 0 ] || [ $((x + w)) -gt "$width" ] || [ $((y + h)) -gt "$height" ]; then
        return 1
      fi
    done < <(frames)
  }
  wait_for "every window stands on the $screen screen at scale $scale: $(frames | tr '\n' ';')" on_screen
  # The note's centre within a title bar's height of the window's.
  centred() {
    frames | sort -k3,3n | awk 'NR == 1 {nx = $1 + $3 / 2; ny = $2 + $4 / 2}
      NR == 2 {wx = $1 + $3 / 2; wy = $2 + $4 / 2}
      END {dx = nx - wx; dy = ny - wy; exit !(dx * dx <= 900 && dy * dy <= 900)}'
  }
  wait_for "the note stands over the main window on $screen: $(frames | tr '\n' ';')" centred
  echo "PASS: on $screen at scale $scale: $(frames | tr '\n' ';')"
  kill "$phonebot_pid" "$wm_pid" "$xvfb_pid" 2>/dev/null || true
  wait "$phonebot_pid" "$wm_pid" "$xvfb_pid" 2>/dev/null || true
}

check 800x480 1
check 1280x800 2
