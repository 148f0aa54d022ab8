#!/bin/sh
# Builds Gatewell and runs it on the sample site in a local call at this terminal.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build" -DGATEWELL_TESTS=OFF >/dev/null
cmake --build "$top/build" -j"$(nproc)" >/dev/null
# A copy of the site, so the log and the temporary batch files stay out of the sources.
site="$top/build/sample-site"
rm -rf "$site"
cp -R "$top/examples/site" "$site"
cd "$site"
# The site holds no drop file: this local call is the sysop's, by "LocalMode" in a
# configuration of its own.
{
  cat door.cfg
  echo "LocalMode"
} >try-local.cfg
exec "$top/build/gatewell-loop" 1 - /C:try-local.cfg
