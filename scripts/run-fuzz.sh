#!/bin/sh
# Builds the libFuzzer targets with clang and runs each on its seed corpus (fuzz/corpus/):
# a few seconds each by default, as CI does; give a number of seconds per target to run long,
#   scripts/run-fuzz.sh 3600
# Findings are left as crash-* files in build-fuzz/findings/.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-5}
dir="$top/build-fuzz"
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4
cmake -S "$top" -B "$dir" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGATEWELL_FUZZ=ON -DGATEWELL_TESTS=OFF >/dev/null
cmake --build "$dir" -j"$jobs"
mkdir -p "$dir/findings" "$dir/corpus"
status=0
for target in "$dir"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=${target##*/fuzz_}
  echo "== fuzz $name (${seconds}s)"
  # The corpus grows in the build directory; the seeds in the tree stay as they are.
  mkdir -p "$dir/corpus/$name"
  log="$dir/findings/$name.log"
  if "$target" -max_total_time="$seconds" -close_fd_mask=2 -artifact_prefix="$dir/findings/$name-" \
    "$dir/corpus/$name" "$top/fuzz/corpus/$name" >"$log" 2>&1; then
    tail -n 1 "$log"
  else
    cat "$log"
    status=1
  fi
done
exit $status
