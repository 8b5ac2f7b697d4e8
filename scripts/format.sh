#!/usr/bin/env bash
# Formats every C++ file of the project with the repository's .clang-format.
#   bash scripts/format.sh          rewrite the files that drifted
#   bash scripts/format.sh --check  list them and fail instead
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(find src tests bench fuzz -name '*.cpp' -o -name '*.h' | sort)
if [ "${1:-}" = "--check" ]; then
  clang-format --dry-run -Werror "${files[@]}" || {
    echo "format: files above drifted from .clang-format; fix them all with: bash scripts/format.sh" >&2
    exit 1
  }
else
  clang-format -i "${files[@]}"
fi
