#!/bin/sh
# Builds the Debian package in a configured build directory, unpacks it into a scratch root
# (no root privileges needed) and runs what it installs: the manual page, --version, and a
# local call of the sample site through the installed gatewell and gatewell-loop.
#   scripts/check-package.sh BUILD-DIR
set -eu
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "check-package: $*" >&2
  exit 1
}

(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls -t "$build"/gatewell_*.deb | head -n 1)
echo "package: $deb"
dpkg-deb -c "$deb"
root="$scratch/root"
dpkg-deb -x "$deb" "$root"
bin="$root/usr/bin"
doc="$root/usr/share/doc/gatewell"
for file in "$bin/gatewell" "$bin/gatewell-loop" "$root/usr/share/man/man1/gatewell.1" \
  "$doc/examples/site/DOORS.LST" "$doc/examples/site/gatewell-loop.sh"; do
  [ -f "$file" ] || fail "missing ${file#"$root"}"
done
[ -x "$bin/gatewell-loop" ] || fail "gatewell-loop is not executable"

# The manual page reads without a warning.
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/gatewell.1" \
  2>&1 >/dev/null) || fail "man failed"
[ -z "$warnings" ] || fail "manual page: $warnings"

version=$("$bin/gatewell" --version)
case $version in
  "Gatewell "[0-9]*) ;;
  *) fail "--version printed \"$version\"" ;;
esac

# A copy of the sample site with a local call of its own, and no drop file in it.
site="$scratch/site"
cp -R "$doc/examples/site" "$site"
rm -f "$site"/DORINFO*.DEF
printf 'LocalMode\n' >"$site/local.cfg"

# Runs a command in the site with its standard input on a FIFO; presses Enter once the menu's
# prompt is there (start-up drops keys typed before it), and prints the exit status.
call() {
  rm -f "$scratch/keys" "$scratch/out"
  mkfifo "$scratch/keys"
  : >"$scratch/out"
  (cd "$site" && exec "$@" <"$scratch/keys" >"$scratch/out" 2>"$scratch/err") &
  pid=$!
  exec 3>"$scratch/keys"
  tries=0
  until grep -q "Pick a door" "$scratch/out"; do
    tries=$((tries + 1))
    [ "$tries" -lt 300 ] || {
      kill "$pid"
      fail "no menu from $1: $(cat "$scratch/err")"
    }
    sleep 0.1
  done
  sleep 0.3
  printf '\r' >&3
  status=0
  wait "$pid" || status=$?
  exec 3>&-
  echo "$status"
}

status=$(call "$bin/gatewell" /C:local.cfg /L:DOORS.LST /N:1)
[ "$status" -eq 100 ] || fail "the installed gatewell ended with $status, not 100"
grep -q "Pick a door" "$scratch/out" || fail "no menu on the line"

# The installed loop starts the gatewell beside it, not one on the PATH. It gets the node and
# a relative drop-file directory (a local call) first, so that the program would take neither
# for an option.
mkdir "$site/drop"
printf '%s\r\n' "Sample BBS" Sam Sysop COM0 "0 BAUD,N,8,1" 0 Local Caller Springfield 1 50 60 -1 \
  >"$site/drop/DORINFO1.DEF"
status=$(call env -u GATEWELL PATH=/usr/bin:/bin "$bin/gatewell-loop" 1 ./drop /C)
[ "$status" -eq 100 ] || fail "the installed gatewell-loop ended with $status, not 100"
echo "package: installed files run"
