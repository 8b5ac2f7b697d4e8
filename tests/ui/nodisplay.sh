#!/usr/bin/env bash
# Without a display the window's program says so in one line that points to
# --headless and exits 2, for an unset DISPLAY and for one nobody serves; it
# never reaches Qt's platform plugin, which would abort.
set -uo pipefail
phonebot=$1
status=0
check() {
  local what=$1 expected=$2
  shift 2
  local out rc
  out=$(env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY "$@" "$phonebot" 2>&1)
  rc=$?
  if [ "$rc" -ne 2 ] || [ "$out" != "$expected" ]; then
    echo "FAIL: $what: exit $rc, said: $out"
    status=1
  else
    echo "PASS: $what"
  fi
}
check "DISPLAY unset" \
  "tevo-phonebot: no display to open the window on (DISPLAY is not set); run it with --headless" -u DISPLAY
# A display number far above any a test or a desktop uses.
check "DISPLAY served by nobody" \
  'tevo-phonebot: cannot connect to the X display ":4999"; run it with --headless' DISPLAY=:4999
# Options that open no window need no display.
if ! out=$(env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY -u DISPLAY "$phonebot" --version 2>&1) ||
  [ "$out" != "TeVo PhoneBot 2.5.1" ]; then
  echo "FAIL: --version without a display said: $out"
  status=1
else
  echo "PASS: --version without a display"
fi
# A long option with its value after "=" is still a windowless one.
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
if ! out=$(env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY -u DISPLAY "$phonebot" --data-dir "$data" \
  --set=1.name=Relay1 2>&1) || ! grep -q 'Relay1' "$data/Settings.ini"; then
  echo "FAIL: --set=VALUE without a display said: $out"
  status=1
else
  echo "PASS: --set=VALUE without a display"
fi
exit $status
