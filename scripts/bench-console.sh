#!/bin/sh
# What the node's console socket costs an idle call: processor time and wake-ups of a caller
# sitting at the menu prompt for SECONDS (default 20), in three runs:
#   none      no console socket (the console directory is refused)
#   socket    the socket listening, nobody attached
#   attached  a console attached and idle
# The caller and the console each get a terminal of a private tmux server.
#   BUILD  the build directory (default: build)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$top/build}
seconds=${1:-20}
gatewell=$build/gatewell
[ -x "$gatewell" ] || { echo "build first: $gatewell is missing" >&2; exit 1; }
command -v tmux >/dev/null || { echo "tmux is needed" >&2; exit 1; }
work=$(mktemp -d)
tmux="tmux -u -S $work/tmux"
trap '$tmux kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

printf 'Bench BBS\r\nAda\r\nLovelace\r\nCOM1\r\n2400 BAUD,N,8,1\r\n0\r\nJohn\r\nDoe\r\nSpringfield\r\n1\r\n20\r\n45\r\n-1\r\n' \
  >"$work/DORINFO1.DEF"
printf '1E,4F,F1;Pick a door\r\nHello;HELLO.BAT;10\r\n' >"$work/DOORS.LST"
: >"$work/refused"

# utime+stime (ticks) and voluntary context switches of a process.
usage() {
  ticks=$(awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat")
  switches=$(awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$1/status")
  echo "$ticks $switches"
}

run() {
  name=$1 dir=$2 attach=$3
  printf 'ConsoleDir %s\r\n' "$dir" >"$work/door.cfg"
  $tmux new-session -d -s "$name" -x 80 -y 25 "cd $work && exec $gatewell /L:DOORS.LST /N:1"
  pid=$($tmux display -p -t "$name" '#{pane_pid}')
  until $tmux capture-pane -p -t "$name" | grep -q 'Pick a door'; do sleep 0.1; done
  if [ "$attach" = yes ]; then
    $tmux new-session -d -s "$name-console" -x 80 -y 25 "exec $gatewell --console 1 $dir"
    until $tmux capture-pane -p -t "$name-console" | grep -q 'Pick a door'; do sleep 0.1; done
  fi
  set -- $(usage "$pid")
  sleep "$seconds"
  set -- "$@" $(usage "$pid")
  printf '%-9s %8d %10d\n' "$name" $(($3 - $1)) $(($4 - $2))
  $tmux send-keys -t "$name" Enter
  sleep 0.5
  $tmux kill-session -t "$name-console" 2>/dev/null || true
  $tmux kill-session -t "$name" 2>/dev/null || true
}

echo "idle at the menu prompt for $seconds s (clock ticks of $(getconf CLK_TCK)/s):"
printf '%-9s %8s %10s\n' run ticks wake-ups
run none "$work/refused" no
run socket "$work/console" no
run attached "$work/console" yes
