#!/usr/bin/env python3
# The instructions of every block from ProcessorBlockBench's callgrind dumps (--dump-blocks): per case, the
# dearest block, the average and where the dearest came.
#   python3 bench/block_dumps.py [folder of callgrind.out.* files]
import collections
import glob
import re
import sys

folder = sys.argv[1] if len(sys.argv) > 1 else "."
blocks = collections.defaultdict(list)
dumps = glob.glob(f"{folder}/callgrind.out.*.*")
for path in sorted(dumps, key=lambda p: int(p.rsplit(".", 1)[1])):
    with open(path) as f:
        text = f.read()
    case = re.search(r"^desc: Trigger: Client Request: (\S+)", text, re.M)
    if case:
        blocks[case.group(1)].append(int(re.search(r"^summary: (\d+)", text, re.M).group(1)))
for case, counts in blocks.items():
    average = sum(counts) / len(counts)
    dearest = max(counts)
    print(f"{case}: {len(counts)} blocks, dearest {dearest}, average {average:.0f}, "
          f"dearest/average {dearest / average:.2f}, dearest at block {counts.index(dearest)}")
