#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian, installs it with dpkg
# into a throw-away root, checks its systemd units there (syntax and
# exposure) and runs the three programs from their installed paths. The
# package is left in build/ci.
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
for needed in libqt6core6 libqt6network6 libqt6httpserver6 libsodium23 libsystemd0; do
  grep -q "$needed" <<<"$depends" || { echo "package: Depends lacks $needed: $depends" >&2; exit 1; }
done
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

for file in usr/bin/tevo-phonebot usr/bin/tevo-universe usr/bin/tevo-chat \
    usr/share/tevo-phonebot/universe-example.json usr/share/applications/tevo-phonebot.desktop \
    usr/share/icons/hicolor/scalable/apps/tevo-phonebot.svg \
    usr/share/man/man1/tevo-phonebot.1.gz usr/share/man/man1/tevo-universe.1.gz \
    usr/share/man/man1/tevo-chat.1.gz \
    usr/share/doc/tevo-phonebot/copyright usr/share/doc/tevo-phonebot/changelog.gz \
    usr/lib/systemd/system/tevo-phonebot@.service usr/lib/systemd/system/tevo-universe.service; do
  [ -e "$root/$file" ] || { echo "package: /$file is missing" >&2; exit 1; }
done

"$root/usr/bin/tevo-phonebot" --version
"$root/usr/bin/tevo-universe" --help >/dev/null
"$root/usr/bin/tevo-chat" --help >/dev/null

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
