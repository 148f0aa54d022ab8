#!/bin/sh
# Start-up time and processor time while waiting, for a caller on a socket against one on the
# standard streams. Not a test: it prints the figures. Usage: bench-socket.sh [gatewell] [runs]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$top/build/gatewell}
runs=${2:-20}
[ -x "$program" ] || { echo "no program at $program (build first)" >&2; exit 1; }
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
command -v python3 >/dev/null || { echo "python3 is needed for the harness" >&2; exit 1; }
site=$(mktemp -d)
trap 'rm -rf "$site"' EXIT
printf 'Bench BBS\r\nSam\r\nSysop\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\nJohn\r\nDoe\r\nSpringfield\r\n1\r\n50\r\n60\r\n-1\r\n' \
  >"$site/DORINFO1.DEF"
printf 'F1,E1,91;Pick a door\r\nOne;ONE.BAT;0\r\nTwo;TWO.BAT;0\r\n' >"$site/DOORS.LST"
exec python3 - "$program" "$site" "$runs" <<'PY'
import os, select, socket, statistics, subprocess, sys, time

program, site, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
prompt = b"[1-2]: "
tick = os.sysconf("SC_CLK_TCK")

def cpu_seconds(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick

def start(mode):
    args = [program, "/L:DOORS.LST", "/N:9"]
    if mode == "socket":
        ours, theirs = socket.socketpair()
        os.dup2(theirs.fileno(), 15, inheritable=True)
        p = subprocess.Popen(args + ["/T:15"], cwd=site, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, pass_fds=(15,))
        os.close(15)
        theirs.close()
        return p, ours.fileno(), ours.fileno(), ours
    p = subprocess.Popen(args, cwd=site, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    return p, p.stdout.fileno(), p.stdin.fileno(), None

def until_prompt(fd):
    seen = b""
    while prompt not in seen:
        r, _, _ = select.select([fd], [], [], 10)
        if not r:
            raise SystemExit("no prompt within 10 s")
        seen += os.read(fd, 4096)

def one(mode, idle):
    t0 = time.monotonic()
    p, out, inp, keep = start(mode)
    until_prompt(out)
    startup = time.monotonic() - t0
    used = 0.0
    if idle:
        before = cpu_seconds(p.pid)
        time.sleep(idle)
        used = cpu_seconds(p.pid) - before
    time.sleep(0.1)  # typed ahead of the prompt's read is discarded
    os.write(inp, b"\r")
    p.wait(timeout=10)
    return startup, used

for mode in ("stdio", "socket"):
    times = [one(mode, 0)[0] for _ in range(runs)]
    _, idle = one(mode, 5)
    print(f"{mode:6}  start-up to the prompt: median {statistics.median(times) * 1000:6.1f} ms, "
          f"max {max(times) * 1000:6.1f} ms over {runs} runs; "
          f"processor time in 5 s of waiting: {idle * 1000:.0f} ms")
PY
