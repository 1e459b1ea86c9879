#!/usr/bin/env bash
# Runs every built fuzz target at once for the given seconds, each on a copy of its seed corpus.
# Any crash, leak or sanitizer report fails the run; the input that caused it stays in
# <build>/fuzz-artefacts, whose path the run prints.
set -euo pipefail
build=$1 seconds=$2
root="$(cd "$(dirname "$0")/.." && pwd)"
work=$(mktemp -d)
artefacts="$build/fuzz-artefacts"
rm -rf "$artefacts"
mkdir -p "$artefacts"
pids=() names=()
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$work/$name"
  mkdir -p "$corpus"
  seeds="$root/fuzz/corpus/${name#fuzz_}"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
  "$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artefacts/$name-" \
    "$corpus" > "$work/$name.log" 2>&1 &
  pids+=($!) names+=("$name")
done
failed=0 passed=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    passed=$((passed + 1)); echo "fuzz ${names[$i]}: clean"
  else
    failed=$((failed + 1)); echo "fuzz ${names[$i]}: FAILED"; tail -n 60 "$work/${names[$i]}.log"
    for reproducer in "$artefacts/${names[$i]}"-*; do
      if [ -e "$reproducer" ]; then echo "fuzz ${names[$i]}: reproducer kept at $reproducer"; fi
    done
  fi
done
echo "fuzz: $passed passed, $failed failed"
rm -rf "$work"
[ "$passed" -gt 0 ] || { echo "no fuzz target was built"; exit 1; }
[ "$failed" -eq 0 ]
