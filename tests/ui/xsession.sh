# Shared by the real-X tests, sourced after `set -euo pipefail`: the tools
# check (exit 77, skipped, where one is missing), a work folder with the
# programs started in it cleaned up at exit, and a bounded wait.

# Skips the test unless every named program is installed.
require_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "skipped: $tool is not installed (scripts/install-deps.sh installs it)"
      exit 77
    fi
  done
}

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to 30 seconds for a condition (a command) to hold: a loaded
# machine starts the X programs slowly, and a passing run waits no longer.
wait_for() {
  local what=$1
  shift
  for _ in $(seq 300); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  echo "FAIL: $what"
  for log in "$work"/*.log; do echo "--- $log"; cat "$log"; done
  exit 1
}

# Starts Xvfb with a screen of the given size (such as 1024x768) on a free
# display and openbox on it, and exports DISPLAY; their process ids are left
# in xvfb_pid and wm_pid.
start_display() {
  rm -f "$work/display"
  # Xvfb picks a free display and writes its number to the descriptor.
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  pids+=("$xvfb_pid")
  display_ready() { test -s "$work/display"; }
  wait_for "Xvfb started" display_ready
  export DISPLAY=":$(head -n1 "$work/display")"
  unset WAYLAND_DISPLAY
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  pids+=("$wm_pid")
  # The output is read whole before it is matched: under pipefail, "grep -q"
  # ending at the first match can make the writer's SIGPIPE fail the check.
  wm_ready() { [[ $(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) == *'window id'* ]]; }
  wait_for "openbox manages the screen" wm_ready
}
