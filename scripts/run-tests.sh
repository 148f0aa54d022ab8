#!/bin/sh
# Builds Gatewell and runs every test, once plainly and once under AddressSanitizer and
# UndefinedBehaviorSanitizer, after checking that the sources keep the project's format.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
jobs=$(nproc)
if command -v clang-format >/dev/null 2>&1; then
  echo "== format"
  (cd "$top" && clang-format --dry-run -Werror kit/*.cc kit/*.h menu/*.cc menu/*.h screens/*.cc \
    screens/*.h sitefiles/*.cc sitefiles/*.h tests/*.cc tests/*.h)
fi
for variant in plain sanitize; do
  dir="$top/build-test-$variant"
  # The optimised build warns about more; the sanitizers see more without optimisation.
  sanitize=OFF
  type=RelWithDebInfo
  if [ "$variant" = sanitize ]; then
    sanitize=ON
    type=Debug
  fi
  cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=$type -DGATEWELL_SANITIZE=$sanitize >/dev/null
  cmake --build "$dir" -j"$jobs"
  echo "== tests ($variant)"
  (cd "$dir" && ctest --output-on-failure -j"$jobs")
done
! command -v clang++ >/dev/null 2>&1 || "$top/scripts/run-fuzz.sh" 3
