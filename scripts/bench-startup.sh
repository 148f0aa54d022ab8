#!/bin/sh
# Measures the built program in a local call of the sample site: the time from start to the
# menu's prompt (the fixed pauses of start-up included), and the processor time it uses
# while it waits at the prompt. A benchmark, not a test: it prints numbers and fails only
# when the program does not come up or does not end with 100.
#   scripts/bench-startup.sh [PROGRAM] [RUNS] [IDLE-SECONDS]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
program=$(cd "$(dirname "${1:-$top/build/gatewell}")" && pwd)/$(basename "${1:-gatewell}")
runs=${2:-5}
idle=${3:-5}
[ -x "$program" ] || {
  echo "bench-startup: no program $program; build it first (cmake -S . -B build && cmake --build build)" >&2
  exit 1
}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
site="$scratch/site"
cp -R "$top/examples/site" "$site"
rm -f "$site"/DORINFO*.DEF
printf 'LocalMode\n' >"$site/local.cfg"
ticks_per_second=$(getconf CLK_TCK)

now_ms() { echo $(($(date +%s%N) / 1000000)); }
cpu_ticks() {  # user + system time of a process, in clock ticks
  sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}

echo "program: $program"
echo "run  start-up (ms)  idle CPU over ${idle}s (ticks of 1/${ticks_per_second}s)"
total=0
run=1
while [ "$run" -le "$runs" ]; do
  rm -f "$scratch/keys"
  mkfifo "$scratch/keys"
  : >"$scratch/out"
  start=$(now_ms)
  (cd "$site" && exec "$program" /C:local.cfg /L:DOORS.LST <"$scratch/keys" >"$scratch/out") &
  pid=$!
  exec 3>"$scratch/keys"
  until grep -q "Pick a door" "$scratch/out"; do
    kill -0 "$pid" 2>/dev/null || {
      echo "bench-startup: the program ended before its menu" >&2
      exit 1
    }
    sleep 0.005
  done
  up=$(($(now_ms) - start))
  before=$(cpu_ticks "$pid")
  sleep "$idle"
  after=$(cpu_ticks "$pid")
  printf '\r' >&3
  status=0
  wait "$pid" || status=$?
  exec 3>&-
  [ "$status" -eq 100 ] || {
    echo "bench-startup: the program ended with $status, not 100" >&2
    exit 1
  }
  printf '%3d  %15d  %d\n' "$run" "$up" $((after - before))
  total=$((total + up))
  run=$((run + 1))
done
echo "mean start-up: $((total / runs)) ms (polled every 5 ms)"
