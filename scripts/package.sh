#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian, installs it with dpkg
# into a throw-away root, runs the three programs from their installed
# paths (the servers confined as their units confine them) and checks the
# systemd units there (syntax and exposure). The package is left in
# build/ci.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset ci >/dev/null
cmake --build --preset ci -j"$(nproc)"

build=build/ci
rm -f "$build"/tevo-phonebot_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
version=$(sed -n 's/^project(TeVoPhoneBot VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb="$build/tevo-phonebot_${version}_amd64.deb"
[ -f "$deb" ] || { echo "package: $deb was not made" >&2; exit 1; }

# Debian's own checks: no error and no warning. (It warns that it runs as
# root; that line is no finding.)
report=$(lintian --fail-on error,warning "$deb" 2>&1) ||
  { echo "package: lintian found problems:" >&2; echo "$report" >&2; exit 1; }
grep -v '^running with root privileges' <<<"$report" || true
# The changelog's newest entry is the version being packaged.
logged=$(dpkg-parsechangelog -l packaging/debian/changelog -S Version)
[ "$logged" = "$version" ] ||
  { echo "package: packaging/debian/changelog starts at $logged, the project is at $version" >&2; exit 1; }

# Every dependency dpkg-shlibdeps found names a package this machine has:
# the programs ran here against exactly those libraries.
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6core6 libqt6network6 libqt6httpserver6 libsodium23; do
  grep -q "$needed" <<<"$depends" || { echo "package: Depends lacks $needed: $depends" >&2; exit 1; }
done
# The programs speak the service manager's notification protocol themselves,
# so that no fleet maps libsystemd and what it pulls in.
! grep -q libsystemd <<<"$depends" || { echo "package: Depends names libsystemd: $depends" >&2; exit 1; }
IFS=',' read -ra entries <<<"$depends"
for entry in "${entries[@]}"; do
  name=$(awk '{print $1}' <<<"$entry")
  dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed' ||
    { echo "package: dependency $name is not an installed package" >&2; exit 1; }
done

# A root of its own with an empty package database; the libraries come from
# this machine, which dpkg's database in that root does not know about.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg --root="$root" --log=/dev/null --force-depends -i "$deb" >/dev/null 2>&1 ||
  { echo "package: dpkg -i into $root failed" >&2; dpkg --root="$root" --log=/dev/null --force-depends -i "$deb"; exit 1; }

for file in usr/bin/tevo-phonebot usr/bin/tevo-phonebot-headless usr/bin/tevo-universe usr/bin/tevo-chat \
    usr/share/tevo-phonebot/universe-example.json usr/share/applications/tevo-phonebot.desktop \
    usr/share/icons/hicolor/scalable/apps/tevo-phonebot.svg \
    usr/share/man/man1/tevo-phonebot.1.gz usr/share/man/man1/tevo-universe.1.gz \
    usr/share/man/man1/tevo-chat.1.gz usr/share/man/man1/tevo-phonebot-headless.1.gz \
    usr/share/doc/tevo-phonebot/copyright usr/share/doc/tevo-phonebot/changelog.gz \
    usr/lib/systemd/system/tevo-phonebot@.service usr/lib/systemd/system/tevo-universe.service; do
  [ -e "$root/$file" ] || { echo "package: /$file is missing" >&2; exit 1; }
done

"$root/usr/bin/tevo-phonebot" --version
"$root/usr/bin/tevo-universe" --help >/dev/null
"$root/usr/bin/tevo-chat" --help >/dev/null

# The installed universe and fleet run as their units confine them, as far
# as this machine can: an unprivileged user with no capability and no new
# privileges, UMask=0077, no memory both writable and executable (what
# MemoryDenyWriteExecute= enforces; PR_SET_MDWE here) and the units'
# QT_ENABLE_REGEXP_JIT=0. The fleet logs a bot in with its status page on,
# reloads on SIGHUP and ends with 0 on SIGTERM.
chmod 0755 "$root"
run=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$root" "$run"' EXIT
chown nobody:nogroup "$run"
# Becomes the program, so that $! of `confined ... &` is its process.
confined() {
  exec /usr/bin/python3 -c 'import ctypes, os, sys
if ctypes.CDLL(None).prctl(65, 1, 0, 0, 0) != 0:  # PR_SET_MDWE, PR_MDWE_REFUSE_EXEC_GAIN
    sys.exit("package: this kernel cannot refuse writable code (PR_SET_MDWE)")
os.execv(sys.argv[1], sys.argv[1:])' /usr/bin/setpriv --reuid=nobody --regid=nogroup --clear-groups \
    --no-new-privs --bounding-set=-all --inh-caps=-all \
    env HOME="$run" XDG_CONFIG_HOME="$run/config" QT_ENABLE_REGEXP_JIT=0 sh -c 'umask 077; exec "$@"' sh "$@"
}
# Waits, on the program's output and not on the clock, for a line. The
# log exists before the program starts (it appends to it), so tail never
# races the background shell that opens it.
await() {
  timeout 20 grep -m1 -q -- "$2" <(tail --pid=$$ -n +1 -f "$1") ||
    { echo "package: no \"$2\" from the installed program; it wrote:" >&2; cat "$1" >&2; exit 1; }
}
: >"$run/universe.log"
: >"$run/fleet.log"
confined "$root/usr/bin/tevo-universe" --config "$root/usr/share/tevo-phonebot/universe-example.json" \
  --listen 127.0.0.1:0 2>>"$run/universe.log" &
pids+=($!)
await "$run/universe.log" 'listening on'
port=$(sed -n 's/.*listening on 127.0.0.1:\([0-9]*\).*/\1/p' "$run/universe.log")
{ printf '1001\r\nann-priv\r\nPackaged\r\nAlpha\r\n1N 1W\r\n1\r\nhere\r\n127.0.0.1\r\n%s\r\n' "$port"
  for _ in $(seq 442); do printf '\r\n'; done; } >"$run/Settings.ini"
chown nobody:nogroup "$run/Settings.ini"
confined "$root/usr/bin/tevo-phonebot" --headless --data-dir "$run" --login all \
  --status-listen 127.0.0.1:0 2>>"$run/fleet.log" &
fleet=$!
pids+=("$fleet")
await "$run/fleet.log" 'status: slot 1 ONLINE'
kill -HUP "$fleet"
await "$run/fleet.log" "note: Reloaded Settings.ini and MuteList.txt in $run; no slot's login details changed."
kill -TERM "$fleet"
wait "$fleet" || { echo "package: the installed fleet ended with $?:" >&2; cat "$run/fleet.log" >&2; exit 1; }
echo "package: the installed fleet ran confined, reloaded and stopped"

# systemd-analyze needs the system's own targets beside the units, and
# the kill that ExecReload names; it finds the programs and the man pages
# the units name inside the root.
cp -an /usr/lib/systemd/system/. "$root/usr/lib/systemd/system/"
mkdir -p "$root/bin"
cp /bin/kill "$root/bin/kill"
report=$(MANPATH="$root/usr/share/man" systemd-analyze verify --root="$root" \
  tevo-phonebot@main.service tevo-universe.service 2>&1) || { echo "$report" >&2; exit 1; }
[ -z "$report" ] || { echo "package: systemd-analyze verify: $report" >&2; exit 1; }
echo "package: systemd-analyze verify passed on both units"
# The exposure systemd-analyze rates each unit at (0 is best, 8.3 is
# "EXPOSED"); --threshold counts in tenths, so above 2.5 fails.
for unit in tevo-phonebot@.service tevo-universe.service; do
  rating=$(systemd-analyze security --offline=yes --threshold=25 --no-pager \
    "$root/usr/lib/systemd/system/$unit" 2>&1) ||
    { echo "$rating" >&2; echo "package: $unit is exposed above 2.5" >&2; exit 1; }
  echo "package: $unit rates $(sed -n 's/.*Overall exposure level for [^:]*: //p' <<<"$rating")"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/tevo-phonebot.desktop"
fi
echo "package: $deb installs and runs"
