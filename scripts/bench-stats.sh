#!/bin/sh
# Measures `gatewell --stats` over a large usage log made here: a year of a busy board, by
# default 1,000,000 visits by 50,000 distinct callers on 8 nodes and 60 doors, on one
# processor. Prints the time of each run, the best and whether it stays under a second. A
# benchmark, not a test: it fails only when the program does not give its table.
#   scripts/bench-stats.sh [PROGRAM] [LINES] [RUNS]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
program=$(cd "$(dirname "${1:-$top/build/gatewell}")" && pwd)/$(basename "${1:-gatewell}")
lines=${2:-1000000}
runs=${3:-5}
[ -x "$program" ] || {
  echo "bench-stats: no program $program; build it first (cmake -S . -B build && cmake --build build)" >&2
  exit 1
}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
log="$scratch/USAGE.LOG"
python3 - "$log" "$lines" <<'PY'
import random
import sys

path, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(22)
doors = ["Door number %d of the board" % d for d in range(60)]
ends = ["returned", "hang-up", "time-out"]
with open(path, "w", encoding="utf-8") as out:
    for i in range(count):
        day = i * 365 // count
        month, mday = day // 31 + 1, day % 31 + 1
        door = min(rng.randrange(60), rng.randrange(60))
        out.write("2026-%02d-%02dT%02d:%02d:%02d+01:00\t%d\tCaller M\u00fcller %d\t%d\t%d\t%s\t%d\t%s\n" % (
            min(month, 12), min(mday, 28), rng.randrange(24), rng.randrange(60), rng.randrange(60),
            rng.randrange(8) + 1, rng.randrange(50000), rng.randrange(256), door % 98 + 1,
            doors[door], rng.randrange(120), ends[rng.randrange(3)]))
PY
pin=""
command -v taskset >/dev/null 2>&1 && pin="taskset -c 0"
echo "program: $program"
echo "usage log: $lines lines, $(($(wc -c <"$log") / 1048576)) MiB${pin:+, pinned to processor 0}"
best=""
run=1
while [ "$run" -le "$runs" ]; do
  start=$(date +%s%N)
  $pin "$program" --stats "$log" --by door >"$scratch/out" 2>"$scratch/err"
  end=$(date +%s%N)
  ms=$(((end - start) / 1000000))
  grep -q "^Door usage in " "$scratch/out" || {
    echo "bench-stats: no table:" >&2
    cat "$scratch/err" >&2
    exit 1
  }
  echo "run $run: $ms ms"
  if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  run=$((run + 1))
done
$pin "$program" --stats "$log" --by caller --tsv >"$scratch/callers" 2>&1
echo "distinct callers counted: $(($(wc -l <"$scratch/callers") - 1))"
if [ "$best" -lt 1000 ]; then
  echo "best: $best ms for $lines lines: under a second"
else
  echo "best: $best ms for $lines lines: NOT under a second"
fi
