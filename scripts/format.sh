#!/usr/bin/env bash
# Formats every C++ source of the project with the style in .clang-format (clang-format, from setup.sh).
#   bash scripts/format.sh           formats in place
#   bash scripts/format.sh --check   lists the files that differ, and fails if any does
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --check ]; then
  status=0
  for f in "${files[@]}"; do
    clang-format "$f" | cmp -s - "$f" || { echo "$f"; status=1; }
  done
  exit "$status"
fi
clang-format -i "${files[@]}"
