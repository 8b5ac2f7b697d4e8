#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over every C++ source of
# a configured and built tree; any warning fails.
#   bash scripts/tidy.sh [BUILD_DIR]     (default build/ci)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/ci}
run-clang-tidy -p "$build" -quiet -j"$(nproc)" "^$(pwd)/(src|tests|bench|fuzz)/" >"$build/tidy.log" 2>&1 || {
  sed 's/\x1b\[[0-9;]*m//g' "$build/tidy.log" | grep -E -A3 ': (warning|error): ' | grep -v '^clang-tidy' >&2 || true
  echo "tidy: warnings found (full log: $build/tidy.log)" >&2
  exit 1
}
echo "tidy: no warnings"
