#!/bin/sh
# Installs what a fresh Debian machine lacks for building and testing Gatewell.
set -eu
need=""
command -v cmake >/dev/null 2>&1 || need="$need cmake"
command -v g++ >/dev/null 2>&1 || need="$need g++"
[ -f /usr/include/gtest/gtest.h ] || need="$need libgtest-dev"
# The fuzz targets: clang and its libFuzzer runtime.
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a >/dev/null 2>&1 ||
  need="$need clang libclang-rt-14-dev"
command -v strace >/dev/null 2>&1 || need="$need strace"  # the write-back's fault injection
[ -n "$need" ] || exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo apt-get update -q
# shellcheck disable=SC2086
$sudo apt-get install -y -q $need
