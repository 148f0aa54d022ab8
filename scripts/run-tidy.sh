#!/bin/sh
# Runs clang-tidy with the project's .clang-tidy over every source file of the program (all
# folders but tests/, whose GoogleTest macros the checks are not meant for) and fails on any
# finding. Uses the compile commands of a Clang build directory, made here when missing.
#   scripts/run-tidy.sh [BUILD-DIR]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$top/build-tidy"}
tidy=$(command -v clang-tidy-14 || command -v clang-tidy) || {
  echo "run-tidy: clang-tidy is missing; scripts/install-deps.sh installs it" >&2
  exit 1
}
if [ ! -f "$build/compile_commands.json" ]; then
  CXX=clang++ cmake -S "$top" -B "$build" -DGATEWELL_TESTS=OFF >/dev/null
fi
files=$(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$build/compile_commands.json" |
  grep -v "/tests/" | sort -u) || :
[ -n "$files" ] || {
  echo "run-tidy: no sources in $build/compile_commands.json" >&2
  exit 1
}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
echo "$files" | xargs -d '\n' -P "${JOBS:-4}" -n 4 "$tidy" -p "$build" --quiet --header-filter="^$top/" \
  >"$log" 2>&1 || status=$?
# clang-tidy counts the warnings it suppressed in system headers; only findings are news.
grep -v '^[0-9]* warnings\{0,1\} generated\.$' "$log" || :
[ "$status" -eq 0 ] && echo "tidy: no finding"
exit "$status"
