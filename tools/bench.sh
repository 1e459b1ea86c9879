#!/usr/bin/env bash
# Builds every benchmark under bench/ (in build/, as the test command's normal stage does), runs them all and prints
# one table. Compare figures as ratios within one run: the machine's load moves them all together.
#   tools/bench.sh                          every program
#   tools/bench.sh Valve Amp                only ValveBench and AmpBench
#   tools/bench.sh Amp -- --benchmark_filter=Oversampled
#                                           arguments after -- go to each program
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${JOBS:-$(nproc)}
cache=()
if [ -n "${CCACHE_DIR:-}" ] && command -v ccache > /dev/null; then
  cache=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

programs=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  programs+=("${1%Bench}Bench")
  shift
done
[ "${1:-}" != "--" ] || shift
if [ ${#programs[@]} -eq 0 ]; then
  for source in bench/*Bench.cpp; do
    programs+=("$(basename "$source" .cpp)")
  done
fi

cmake -S "$root" -B "$root/build" -G Ninja "${cache[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOR_BENCH=ON > /dev/null
cmake --build "$root/build" -j "$jobs" --target "${programs[@]}" >&2

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
for program in "${programs[@]}"; do
  echo "bench: $program" >&2
  "$root/build/bench/$program" --benchmark_format=json "$@" > "$results/$program.json"
done

python3 - "$results" "${programs[@]}" <<'TABLE'
import json, os, sys

folder, programs = sys.argv[1], sys.argv[2:]
seconds = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}

def duration(value):
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("us", 1e-6)):
        if value >= scale:
            return f"{value / scale:9.3f} {unit:2}"
    return f"{value / 1e-9:9.1f} ns"

rows, context = [], None
for program in programs:
    with open(os.path.join(folder, program + ".json")) as f:
        report = json.load(f)
    context = context or report["context"]
    for run in report["benchmarks"]:
        name = f"{program}/{run['name']}"
        if run.get("error_occurred"):
            rows.append((name, "", "", "", "error: " + run.get("error_message", "")))
            continue
        perIteration = duration(run["cpu_time"] * seconds[run["time_unit"]])
        if "CPU/audio" in run:
            rows.append((name, f"{run['rate']:.0f}", f"{run['block']:.0f}", f"{1e3 * run['CPU/audio']:.3f}",
                         perIteration))
        else:
            rows.append((name, "", "", "", perIteration))

load = " ".join(f"{x:.2f}" for x in context.get("load_avg", []))
print(f"{context['num_cpus']} CPUs at {context['mhz_per_cpu']} MHz, load average {load}")
print("ms/s: CPU milliseconds per second of audio (10 ms/s is 1 % of one core)")
width = max(len(row[0]) for row in rows)
print(f"{'benchmark':<{width}}  {'rate':>7}  {'block':>5}  {'ms/s':>9}  {'CPU per iteration':>17}")
for name, rate, block, load, perIteration in rows:
    print(f"{name:<{width}}  {rate:>7}  {block:>5}  {load:>9}  {perIteration:>17}")
TABLE
