#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when
# they are all present, so repeated runs stay fast.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-httpserver-dev qt6-websockets-dev libbenchmark-dev libsodium-dev
  clang libclang-rt-14-dev clang-format clang-tidy locales
  chromium dpkg-dev file
  qt6-svg-dev fonts-dejavu-core
  xvfb xauth openbox trayer xdotool x11-utils
  graphviz
  # The network-fault tests: namespaces, dropped packets, delay.
  iproute2 nftables vde2
  # The package script's lintian and its confined run of the installed
  # servers.
  lintian python3-minimal
)
# The package script checks the systemd units with systemd-analyze.
command -v systemd-analyze >/dev/null || packages+=(systemd)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The decimal-comma tests need a German locale; only libc needs it compiled.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "warning: could not build de_DE.UTF-8"
fi

# The character-set tests need a locale with a legacy (non-UTF-8) set.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.iso-\?8859-\?1$'; then
  "${sudo_cmd[@]}" localedef -i de_DE -f ISO-8859-1 de_DE.ISO-8859-1 || echo "warning: could not build de_DE.ISO-8859-1"
fi
