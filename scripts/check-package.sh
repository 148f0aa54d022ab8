#!/bin/sh
# Builds the Debian package the way a distribution does (dpkg-buildpackage from debian/), twice,
# each time from a clean copy of the sources in a directory of its own, and fails unless
#   - lintian -I --pedantic reports nothing that debian/ does not override with a reason,
#   - the two builds give byte-identical packages (no time stamp, build path or host inside),
#   - the programs are hardened (PIE, bind-now, read-only relocations, stack protector,
#     fortified calls) and the package depends on the C and C++ libraries alone,
#   - the version of debian/changelog is project()'s of CMakeLists.txt;
# then unpacks it into a scratch root (no root privileges needed) and runs what it installs:
# the manual pages, --version, and a local call of the sample site through the installed
# gatewell and gatewell-loop.
#   scripts/check-package.sh [OUT-DIR]   keeps the package in OUT-DIR (default build-package)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/build-package}
mkdir -p "$out"
out=$(cd "$out" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "check-package: $*" >&2
  exit 1
}

version=$(sed -n 's/^project(Gatewell VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
changelog=$(dpkg-parsechangelog -l "$top/debian/changelog" -S Version)
[ "$version" = "$changelog" ] ||
  fail "debian/changelog is at $changelog, CMakeLists.txt's project() at $version: add a changelog entry"

# The sources as a checkout holds them (new files too), without build directories or .git.
copy() {
  mkdir -p "$1"
  if git -C "$top" rev-parse --git-dir >/dev/null 2>&1; then
    git -C "$top" ls-files -z --cached --others --exclude-standard |
      (cd "$top" && xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh) |
      (cd "$top" && tar --null -T - -cf -) | tar -xf - -C "$1"
  else
    (cd "$top" && tar --exclude=./.git --exclude='./build*' --exclude=./debian/gatewell \
      --exclude='./obj-*' -cf - .) |
      tar -xf - -C "$1"
  fi
}

# Two builds in directories of different names and depths.
build() {
  copy "$1/gatewell-$version"
  (cd "$1/gatewell-$version" && dpkg-buildpackage -us -uc -b >"$1/build.log" 2>&1) || {
    tail -n 40 "$1/build.log" >&2
    fail "dpkg-buildpackage failed (log above)"
  }
}
build "$scratch/one"
build "$scratch/two/second"
deb=gatewell_${version}_amd64.deb
first=$scratch/one/$deb
[ -f "$first" ] || fail "dpkg-buildpackage made no $deb"
for name in $deb gatewell-dbgsym_${version}_amd64.deb; do
  cmp -s "$scratch/one/$name" "$scratch/two/second/$name" || {
    command -v diffoscope >/dev/null &&
      diffoscope "$scratch/one/$name" "$scratch/two/second/$name" | head -n 60 >&2
    fail "two builds of the same sources gave different $name"
  }
done
rm -f "$out"/gatewell*_"$version"_amd64.*
cp "$scratch/one"/gatewell*_"$version"_amd64.* "$out"
deb=$out/$deb
echo "package: $deb (two builds, byte-identical)"

# Every tag at every level fails, unless debian/ overrides it with a reason.
lintian -I --pedantic --fail-on error,warning,info,pedantic "$out/gatewell_${version}_amd64.changes" \
  2>&1 | grep -v '^running with root privileges' >"$scratch/lintian" || true
[ ! -s "$scratch/lintian" ] || {
  cat "$scratch/lintian" >&2
  fail "lintian: tags above (fix them, or override one in debian/ with a one-line reason)"
}
echo "package: lintian -I --pedantic reports nothing"

depends=$(dpkg-deb -f "$deb" Depends | sed 's/ *([^)]*)//g; s/, */ /g')
for library in $depends; do
  case $library in
    libc6 | libstdc++6 | libgcc-s1) ;;
    *) fail "the package depends on $library (Depends: $depends)" ;;
  esac
done

dpkg-deb -c "$deb"
root="$scratch/root"
dpkg-deb -x "$deb" "$root"
bin="$root/usr/bin"
doc="$root/usr/share/doc/gatewell"
man=$root/usr/share/man
for file in "$bin/gatewell" "$bin/gatewell-loop" "$man/man1/gatewell.1.gz" \
  "$man/man1/gatewell-loop.1.gz" "$man/man5/gatewell-doors.5.gz" "$man/man5/gatewell-config.5.gz" \
  "$doc/copyright" "$doc/changelog.gz" "$doc/NEWS.gz" \
  "$doc/examples/site/DOORS.LST" "$doc/examples/site/gatewell-loop.sh" \
  "$doc/examples/logrotate/gatewell"; do
  [ -e "$file" ] || fail "missing ${file#"$root"}"
done
[ -x "$bin/gatewell-loop" ] || fail "gatewell-loop is not executable"

# The programs (every ELF file in /usr/bin) carry Debian's hardening.
for program in "$bin"/*; do
  readelf -h "$program" >"$scratch/elf" 2>/dev/null || continue
  name=${program#"$root"}
  grep -q 'Type:.*DYN' "$scratch/elf" || fail "$name is not position-independent"
  readelf -d "$program" | grep -Eq 'BIND_NOW|FLAGS_1.*NOW' || fail "$name is not bound now"
  readelf -lW "$program" | grep -q GNU_RELRO || fail "$name has no read-only relocations"
  readelf --dyn-syms -W "$program" >"$scratch/syms"
  grep -q '__stack_chk_fail' "$scratch/syms" || fail "$name has no stack protector"
  grep -Eq '__[a-z]+_chk' "$scratch/syms" || fail "$name calls no fortified function"
done

# The manual pages read without a warning, each as man finds it installed, and name this version.
for page in "$man"/man*/*.gz; do
  gzip -dc "$page" | grep -q "^\.TH .* \"Gatewell $version\"" ||
    fail "${page#"$root"}: its .TH line does not name \"Gatewell $version\""
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) ||
    fail "man failed on ${page#"$root"}"
  [ -z "$warnings" ] || fail "${page#"$root"}: $warnings"
done

printed=$("$bin/gatewell" --version)
[ "$printed" = "Gatewell $version" ] || fail "--version printed \"$printed\", not \"Gatewell $version\""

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
