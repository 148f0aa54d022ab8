#!/bin/sh
# Installs what a fresh Debian machine lacks for building, checking, testing and packaging
# Gatewell: the compilers, GoogleTest, clang-format and clang-tidy (the format and tidy
# checks of scripts/run-tests.sh cannot be skipped), and for the package check
# dpkg-dev, debhelper, build-essential (dpkg-buildpackage asks for it), lintian, file and man.
set -eu
need=""
want() {  # want COMMAND-OR-FILE PACKAGE
  case $1 in
    /*) [ -e "$1" ] || need="$need $2" ;;
    *) command -v "$1" >/dev/null 2>&1 || need="$need $2" ;;
  esac
}
want cmake cmake
want g++ g++
want make make
want clang++ clang
want clang-format clang-format
want clang-tidy clang-tidy
want /usr/include/gtest/gtest.h libgtest-dev
want_package() {  # want_package PACKAGE: installed by name, whatever it puts where
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'ok installed' || need="$need $1"
}
want dpkg-shlibdeps dpkg-dev
want dh debhelper
want_package build-essential
want lintian lintian
want file file
want readelf binutils
want man man-db
# The fuzz targets: clang's libFuzzer runtime.
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a >/dev/null 2>&1 ||
  need="$need libclang-rt-14-dev"
want strace strace  # the write-back's fault injection
want tmux tmux  # the console tests watch a call in tmux
[ -n "$need" ] || exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo apt-get update -q
# shellcheck disable=SC2086
$sudo apt-get install -y -q --no-install-recommends $need
