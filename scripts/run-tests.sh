#!/bin/sh
# The test command (and CI's): checks the sources' format and include rules, builds Gatewell
# with warnings as errors by GCC (Release, with a Debian packager's flags) and by Clang
# (Release) and runs every test in both, runs them again under AddressSanitizer and
# UndefinedBehaviorSanitizer (GCC, Debug), fuzzes each reader briefly, builds the Debian package
# twice from clean copies (lintian, byte-identical) and tries it out in a scratch root, and runs clang-tidy. Any failure fails the run.
#   JOBS=n  parallel compile and test jobs (default: the number of processors)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
jobs=${JOBS:-$(nproc)}

echo "== format"
format=$(command -v clang-format-14 || command -v clang-format) || {
  echo "run-tests: clang-format is missing; scripts/install-deps.sh installs it" >&2
  exit 1
}
"$format" --version
# Every C++ source of the tree, new folders included; build directories are not sources.
sources=$(mktemp)
trap 'rm -f "$sources"' EXIT
find "$top" \( -path "$top/build*" -o -path "$top/.git" \) -prune -o \
  -type f \( -name '*.cc' -o -name '*.h' \) -print | sort >"$sources"
echo "$(wc -l <"$sources") files"
xargs -d '\n' "$format" --dry-run -Werror <"$sources" || {
  echo "run-tests: sources are not formatted; run clang-format -i on the files above" >&2
  exit 1
}

echo "== includes"
"$top/scripts/check-includes.sh"

for variant in gcc clang sanitize; do
  dir="$top/build-test-$variant"
  compiler=g++
  type=Release
  sanitize=OFF
  flags=
  case $variant in
    # A Debian packager's flags, with the fortified C library that warns of unchecked results.
    gcc) flags="$(dpkg-buildflags --get CXXFLAGS) -D_FORTIFY_SOURCE=2" ;;
    clang) compiler=clang++ ;;
    # The sanitizers see more without optimisation.
    sanitize) type=Debug sanitize=ON ;;
  esac
  echo "== build ($variant: $compiler $type${flags:+ $flags}, warnings as errors)"
  cmake -S "$top" -B "$dir" -DCMAKE_CXX_COMPILER=$compiler -DCMAKE_BUILD_TYPE=$type \
    -DCMAKE_CXX_FLAGS="$flags" -DGATEWELL_TESTS=ON -DGATEWELL_WERROR=ON -DGATEWELL_SANITIZE=$sanitize >/dev/null
  cmake --build "$dir" -j"$jobs"
  echo "== tests ($variant)"
  (cd "$dir" && ctest --output-on-failure -j"$jobs")
done

echo "== fuzz (briefly)"
"$top/scripts/run-fuzz.sh" 3

echo "== package"
"$top/scripts/check-package.sh"

echo "== tidy"
JOBS=$jobs "$top/scripts/run-tidy.sh" "$top/build-test-clang"
echo "== all passed"
