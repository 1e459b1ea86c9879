#!/usr/bin/env python3
"""Runs a benchmark program of this build and the same program of another build (a baseline) in turn, round after
round, and prints each row's least CPU time per second of audio in both, with their ratio. A round runs the rows group
by group (the rows of one slot and mode, or of the oversampler or the pedal alone), both programs in turn on each
group, the first of the two taking turns from round to round, so that the machine's load moves both alike; the least of
several rounds is the steadiest time. With --instructions it also counts the
instructions a block takes under callgrind (steady on a busy machine): the difference between runs of 2N and N blocks
of the amp slot's oversampler, divided by N, so that set-up and warm-up do not count.

    python3 tools/bench_compare.py /path/to/baseline/build/bench/AmpSlotBench
    python3 tools/bench_compare.py BASELINE --rounds 5 --filter 'clean2|lead' --cpu 3
    python3 tools/bench_compare.py BASELINE --filter '/mono/block:128/rate:48000$' --instructions
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def timings(program, pattern, cpu):
    # Pinned to one processor, both programs meet the same core, its caches and its sibling's load.
    pinned = ["taskset", "-c", str(cpu)] if cpu is not None else []
    out = subprocess.run(pinned + [program, "--benchmark_filter=" + pattern, "--benchmark_format=json"], check=True,
                         capture_output=True, text=True).stdout
    return {run["name"]: 1e3 * run["CPU/audio"] for run in json.loads(out)["benchmarks"] if "CPU/audio" in run}


def row_groups(program, pattern):
    # The rows of one slot and mode share the first part of their names.
    rows = subprocess.run([program, "--benchmark_filter=" + pattern, "--benchmark_list_tests"], check=True,
                          capture_output=True, text=True).stdout.split()
    groups = {}
    for row in rows:
        groups.setdefault(row.split("/")[0], []).append(row)
    return ["^(" + "|".join(re.escape(row) for row in group) + ")$" for group in groups.values()]


def instructions(program, row, blocks):
    # The amp slot's oversampler is what a row processes: mono rows call its processMonoImpl, dual ones
    # processStereo1Impl.
    function = "processStereo1Impl" if "/dual/" in row else "processMonoImpl"
    counts = []
    for n in (blocks, 2 * blocks):
        with tempfile.NamedTemporaryFile(suffix=".callgrind") as out:
            subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out.name,
                            "--toggle-collect=*PolyphaseIIROversamplerWrapper*" + function + "*", program,
                            "--benchmark_filter=^" + re.escape(row) + "(/iterations:[0-9]+)?$", "--iterations=%d" % n], check=True,
                           capture_output=True)
            text = open(out.name).read()
            counts.append(int(re.search(r"^summary: (\d+)", text, re.M).group(1)))
    return (counts[1] - counts[0]) / blocks


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("baseline", help="the baseline build's benchmark program")
    parser.add_argument("--program", default=os.path.join(root, "build", "bench", "AmpSlotBench"),
                        help="this build's benchmark program (default build/bench/AmpSlotBench)")
    parser.add_argument("--rounds", type=int, default=3, help="rounds of both programs in turn (default 3)")
    parser.add_argument("--filter", default=".", help="rows to run, a regular expression (default all)")
    parser.add_argument("--instructions", action="store_true", help="also count instructions a block (slow)")
    parser.add_argument("--blocks", type=int, default=50, help="blocks a count runs (default 50)")
    parser.add_argument("--cpu", type=int, help="run both programs on this processor alone (the steadiest times)")
    args = parser.parse_args()

    least = {}
    programs = [("baseline", args.baseline), ("this", args.program)]
    groups = row_groups(args.program, args.filter)
    for n in range(args.rounds):
        for group in groups:
            for which, program in programs if n % 2 == 0 else reversed(programs):
                for row, value in timings(program, group, args.cpu).items():
                    entry = least.setdefault(row, {})
                    entry[which] = min(entry.get(which, value), value)

    width = max(len(row) for row in least)
    heading = f"{'row':<{width}}  {'baseline':>9}  {'this':>9}  {'ratio':>5}"
    if args.instructions:
        heading += f"  {'instructions':>12}  {'this':>12}  {'ratio':>5}"
    print("ms/s: least CPU milliseconds per second of audio over %d rounds" % args.rounds)
    print(heading)
    for row, entry in least.items():
        line = f"{row:<{width}}  {entry['baseline']:9.2f}  {entry['this']:9.2f}  {entry['this'] / entry['baseline']:5.2f}"
        if args.instructions:
            before = instructions(args.baseline, row, args.blocks)
            after = instructions(args.program, row, args.blocks)
            line += f"  {before:12.0f}  {after:12.0f}  {after / before:5.2f}"
        print(line, flush=True)


if __name__ == "__main__":
    sys.exit(main())
