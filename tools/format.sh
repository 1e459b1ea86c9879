#!/usr/bin/env bash
# Checks that every C++ source follows .clang-format; with --fix, rewrites the files instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "format: files differ from .clang-format; run tools/format.sh --fix" >&2
  exit 1
fi
echo "format: ${#files[@]} files clean"
