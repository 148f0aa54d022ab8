#!/bin/sh
# Measures the built program in a call of the sample site, as a BBS starts it: the time from
# start to the menu's prompt (the fixed pauses of start-up included) against the floor of that
# start (the program's 20 ms pause plus a bare start of the same program, timed the same way
# just before), and the processor time it uses while it waits at the prompt; medians of the
# runs. The call's drop file is ENiGMA's
# door32.sys in lower case, which the drop-file search finds last. A benchmark, not a test: it
# prints numbers and fails only when the program does not come up or does not end with 100.
#   scripts/bench-startup.sh [PROGRAM] [RUNS] [IDLE-SECONDS]
# Needs perl (Debian's dpkg-dev brings it) for the timing: a shell loop that polls the output
# costs more than the start it measures.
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
# A local call (comm type 0, rate 0) of a sysop at level 100 with 60 minutes, ANSI.
printf '0\r\n-1\r\n0\r\nENiGMA 0.0.14\r\n1\r\nSysop\r\nsysop\r\n100\r\n60\r\n1\r\n1\r\n' \
  >"$site/door32.sys"
cd "$site"
exec perl -MTime::HiRes=time,sleep -MPOSIX=:sys_wait_h -e '
  my ($program, $runs, $idle) = @ARGV;
  my $pause = 0.020;  # the fixed pause of start-up
  my $tick = POSIX::sysconf(POSIX::_SC_CLK_TCK());
  sub ticks { open(my $f, "<", "/proc/$_[0]/stat") or return 0; my $s = <$f>;
              $s =~ s/.*\) //; my @f = split / /, $s; return $f[11] + $f[12]; }
  # Starts the program with args; returns the pid, the seconds until its output held text, and
  # the write end of its standard input.
  sub start { my ($text, @args) = @_;
    pipe(my $in_r, my $in_w) or die; pipe(my $out_r, my $out_w) or die;
    my $t0 = time; my $pid = fork // die;
    if (!$pid) { open(STDIN, "<&", $in_r); open(STDOUT, ">&", $out_w); exec(@args) or exit 127; }
    close $in_r; close $out_w; my $seen = "";
    while (index($seen, $text) < 0) {
      my $n = sysread($out_r, my $chunk, 65536);
      die "bench-startup: the program ended before \"$text\"\n" unless $n;
      $seen .= $chunk;
    }
    my $up = time - $t0;
    # Keep draining its output so that it never blocks on a full pipe.
    if (!fork) { close $in_w; 1 while sysread($out_r, my $c, 65536); exit 0; }
    close $out_r;
    return ($pid, $up, $in_w);
  }
  sub median { my @s = sort { $a <=> $b } @_; my $n = @s;
                return $n % 2 ? $s[$n / 2] : ($s[$n / 2 - 1] + $s[$n / 2]) / 2; }
  print "program: $program\n";
  print "run  start-up (ms)  floor (ms)  idle CPU over ${idle}s (ticks of 1/${tick}s)\n";
  my (@ups, @floors);
  for my $run (1 .. $runs) {
    # The floor is taken next to each run, so that both see the same load of the machine.
    my ($bare, $b, $bin) = start("Gatewell", $program, "--version");
    close $bin; waitpid($bare, 0);
    my ($pid, $up, $in) = start("Pick a door", $program, "/L:DOORS.LST");
    my $before = ticks($pid); sleep($idle); my $after = ticks($pid);
    syswrite($in, "\r"); close $in; waitpid($pid, 0);
    my $status = $? >> 8;
    die "bench-startup: the program ended with $status, not 100\n" unless $status == 100;
    printf "%3d  %15.1f  %10.1f  %d\n", $run, $up * 1000, ($b + $pause) * 1000, $after - $before;
    push @ups, $up; push @floors, $b + $pause;
  }
  1 while waitpid(-1, WNOHANG) > 0;
  my ($up, $floor) = (median(@ups), median(@floors));
  printf "median start-up: %.1f ms\n", $up * 1000;
  printf "median floor: %.1f ms (a bare start of %.1f ms and the %d ms pause)\n", $floor * 1000,
         ($floor - $pause) * 1000, $pause * 1000;
  printf "start-up against its floor: %.2fx\n", $up / $floor;
' "$program" "$runs" "$idle"
