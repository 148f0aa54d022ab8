#!/bin/sh
# Builds Gatewell and runs every test, once plainly and once under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
jobs=$(nproc)
for variant in plain sanitize; do
  dir="$top/build-test-$variant"
  sanitize=OFF
  [ "$variant" = sanitize ] && sanitize=ON
  cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DGATEWELL_SANITIZE=$sanitize >/dev/null
  cmake --build "$dir" -j"$jobs"
  echo "== tests ($variant)"
  (cd "$dir" && ctest --output-on-failure -j"$jobs")
done
